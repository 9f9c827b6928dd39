// The one sink for the program's messages, owned by the driver. Every line
// has the form "velmor: <what>: <why>" and goes to standard error as raw
// bytes; a failure of the operating system names the step that failed
// ("velmor: cannot write velmor.txt: <reason>"), the reason last. Errors
// decide the exit status; warnings do not.
#pragma once

#include <string>
#include <string_view>

#include "console/standard_streams.hpp"
#include "number_file/number_file.hpp"
#include "os_error.hpp"

namespace velmor {

class Diagnostics {
public:
    explicit Diagnostics(ByteSink& sink) : sink_(sink) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The operating system failed `step` (a verb such as "write") on `what`
    // (a file or a stream).
    void error(std::string_view step, std::string_view what, OsError why);
    // A failed step of the number file stream on the file `file_name`.
    void error(std::string_view file_name, const NumberFile::Failure& failure);
    // A failure that the program itself finds, with its own reason.
    void error(std::string_view what, std::string_view why);
    // A remark about the data that changes nothing in the outcome.
    void warning(std::string_view what, std::string_view why);

    bool failed() const { return failed_; }

private:
    void emit(std::string_view what, std::string_view why);

    ByteSink& sink_;
    std::string line_;  // reused from message to message
    bool failed_ = false;
};

}  // namespace velmor
