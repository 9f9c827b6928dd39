// The first failure of a stream's life, said the moment the stream meets
// it, once. Every stream that can fail on the operating system (the number
// file, standard input and standard output) says its failures this way: a
// later failure of the same stream follows from the first, so saying it too
// would only repeat it. Nothing here is said from a destructor: a stream
// that is destroyed says nothing.
#pragma once

#include <string_view>

#include "io/io_types.hpp"

namespace velmor {

class FirstError {
public:
    explicit FirstError(FailureReporter& reporter) : reporter_(reporter) {}

    // Says `failure` under `name` unless the stream has said one already.
    void say(const StreamFailure& failure, std::string_view name) {
        if (!said_) {
            said_ = true;
            reporter_.report(failure, name);
        }
    }
    bool said() const { return said_; }

private:
    FailureReporter& reporter_;
    bool said_ = false;
};

}  // namespace velmor
