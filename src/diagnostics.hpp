// The one sink for the program's messages, owned by the driver. Every line
// has the form "velmor: <what>: <why>", ends with the platform's line end
// (message_line_end.hpp) and goes to standard error as raw bytes; a failure
// of the operating system names the step that failed ("velmor: cannot
// write velmor.txt: <reason>"), the reason last. Errors decide the exit
// status; warnings do not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "standard_streams/standard_streams.hpp"
#include "standard_streams/text_input.hpp"
#include "standard_streams/text_output.hpp"
#include "number_file/number_file.hpp"
#include "io_types.hpp"

namespace velmor {

class Diagnostics {
public:
    explicit Diagnostics(ByteSink& sink) : sink_(sink) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The one way a stream's failure is reported: the stream's kept first
    // failure, if it has not been handed out yet, under the name of its file
    // or stream. Called after each step that can fail, so that the message
    // comes as soon as the failure happens, and once.
    // (The number file's is asked after every stored entry: inline, the
    // usual answer costs no call; figures in bench/README.md.)
    void report_failure(NumberFile& file, std::string_view file_name) {
        if (const auto failure = file.take_error()) {
            report_file_failure(*failure, file_name);
        }
    }
    void report_failure(TextOutput& output, std::string_view stream_name);
    void report_failure(TextInput& input, std::string_view stream_name);
    // A failure that the program itself finds, with its own reason.
    void error(std::string_view what, std::string_view why);
    // A remark about the data that changes nothing in the outcome.
    void warning(std::string_view what, std::string_view why);

    bool failed() const { return failed_; }

private:
    void report_file_failure(const NumberFile::Failure& failure, std::string_view file_name);
    void emit(std::string_view what, std::string_view why);
    // The line with "velmor: " placed and room for a body of `most` bytes
    // and the line end; returns where the body goes.
    char* message_body(std::size_t most);
    // Ends the line after the body [body, body_end) and writes it.
    void send(const char* body, char* body_end);
    // The operating system failed `step` (a verb such as "write") on `what`.
    void error(std::string_view step, std::string_view what, OsError why);

    ByteSink& sink_;
    std::string line_;  // reused from message to message
    bool failed_ = false;
};

}  // namespace velmor
