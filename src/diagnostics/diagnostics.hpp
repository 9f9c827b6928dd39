// The one sink for the program's messages, owned by the driver. Every line
// has the form "velmor: <what>: <why>", ends with the platform's line end
// (os_error.hpp) and goes to standard error as raw bytes; a failure
// of the operating system names the step that failed ("velmor: cannot
// write velmor.txt: <reason>"), the reason last. Errors decide the exit
// status; warnings do not. The sink knows no stream: each stream is given
// the sink as its FailureReporter (io_types.hpp) and says its own failure
// there, and the sink lays it out; the driver reads failed() for the status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/io_types.hpp"

namespace velmor {

class Diagnostics final : public FailureReporter {
public:
    explicit Diagnostics(ByteSink& sink) : sink_(sink) {}

    // The one way a stream's failure is said: by the stream itself, at the
    // call that met it, under the name of its file or stream.
    void report(const StreamFailure& failure, std::string_view name) override;
    // A failure that the program itself finds, with its own reason.
    void error(std::string_view what, std::string_view why);
    // A remark about the data that changes nothing in the outcome.
    void warning(std::string_view what, std::string_view why);

    bool failed() const { return failed_; }

private:
    void emit(std::string_view what, std::string_view why);
    // The line with "velmor: " placed and room for a body of `most` bytes
    // and the line end; returns where the body goes.
    char* message_body(std::size_t most);
    // Ends the line after the body [body, body_end) and writes it.
    void send(const char* body, char* body_end);

    ByteSink& sink_;
    std::string line_;  // reused from message to message
    bool failed_ = false;
};

}  // namespace velmor
