// The first failure of a stream's life, kept until it is handed out, once.
// Every stream that can fail on the operating system (the number file,
// standard input and standard output) keeps its failures this way: a later
// failure of the same stream follows from the first, so reporting it too
// would only repeat it.
#pragma once

#include <optional>

namespace velmor {

template <typename Failure>
class FirstError {
public:
    // Keeps `failure` unless a failure is kept already.
    void keep(const Failure& failure) {
        if (!kept_) {
            kept_ = failure;
        }
    }

    // The kept failure the first time it is asked for, then nothing.
    [[nodiscard]] std::optional<Failure> hand_out() {
        if (kept_ && !handed_out_) {
            handed_out_ = true;
            return kept_;
        }
        return std::nullopt;
    }

private:
    std::optional<Failure> kept_;
    bool handed_out_ = false;
};

}  // namespace velmor
