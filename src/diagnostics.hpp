// The one sink for the program's messages, owned by the driver. Every line
// has the form "velmor: <what>: <why>" and goes to standard error as raw
// bytes. Errors decide the exit status; warnings do not.
#pragma once

#include <string>
#include <string_view>

#include "console/standard_streams.hpp"
#include "os_error.hpp"

namespace velmor {

class Diagnostics {
public:
    explicit Diagnostics(ByteSink& sink) : sink_(sink) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // A failure of the operating system on `what` (a file or a stream).
    void error(std::string_view what, OsError why);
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
