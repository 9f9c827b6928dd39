// The one sink for the program's messages, owned by the driver. Every line
// has the form "velmor: <what>: <why>", ends with the platform's line end
// (os_error.hpp) and goes to standard error as raw bytes; a failure
// of the operating system names the step that failed ("velmor: cannot
// write velmor.txt: <reason>"), the reason last. Errors decide the exit
// status; warnings do not. The sink knows no stream: each stream describes
// its own failure (StreamFailure, io_types.hpp), and the sink lays it out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "io/io_types.hpp"

namespace velmor {

class Diagnostics {
public:
    explicit Diagnostics(ByteSink& sink) : sink_(sink) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The one way a stream's failure is reported: the failure a stream
    // hands out with take_error(), if any, under the name of its file or
    // stream. Called after each step that can fail, so that the message
    // comes as soon as the failure happens, and once.
    // (The number file's is asked after every stored entry: inline, the
    // usual answer costs no call; figures in bench/README.md.)
    void report_failure(const std::optional<StreamFailure>& failure, std::string_view name) {
        if (failure) {
            report(*failure, name);
        }
    }
    // A failure that the program itself finds, with its own reason.
    void error(std::string_view what, std::string_view why);
    // A remark about the data that changes nothing in the outcome.
    void warning(std::string_view what, std::string_view why);

    bool failed() const { return failed_; }

private:
    void report(const StreamFailure& failure, std::string_view name);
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
