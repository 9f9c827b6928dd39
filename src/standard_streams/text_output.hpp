// Standard output as text: each line feed leaves as CR LF, on every
// platform. The caller decides when text is handed to the operating system
// (flush); once a write fails the stream says so, as a failure of standard
// output, stays failed and writes nothing more.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/first_error.hpp"
#include "io/io_types.hpp"

namespace velmor {

class TextOutput {
public:
    static constexpr std::size_t capacity = 4096;

    // A failed write is said to `reporter`.
    TextOutput(ByteSink& sink, FailureReporter& reporter) : sink_(sink), error_(reporter) {}
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void write(std::string_view text);
    // `text`, which holds no line feed, and a line end: what write(text +
    // "\n") does, without the search for line feeds (a report line is one
    // such call; figures in bench/README.md).
    void write_line(std::string_view text);
    void flush();

private:
    ByteSink& sink_;
    // Translated bytes; a line feed takes two places.
    unsigned char pending_[capacity] = {};
    std::size_t len_ = 0;
    bool failed_ = false;
    FirstError error_;
};

}  // namespace velmor
