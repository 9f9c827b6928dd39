// The program's messages as this platform ends them: a test writes the
// expected text with LF, and each LF becomes the platform's message line
// end (CR LF on Windows).
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/os_error.hpp"

namespace velmor::testing_support {

inline std::string message_lines(std::string_view text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += message_line_end();
        } else {
            lines += c;
        }
    }
    return lines;
}

}  // namespace velmor::testing_support
