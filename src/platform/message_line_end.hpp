// The line end of the program's own messages on standard error: the
// platform's text line end, so that a redirected standard error reads as
// every other text file there (CR LF on Windows, LF on POSIX). The report
// and the abnormal-end message keep CR LF everywhere; only the messages
// follow the platform.
#pragma once

#include <string_view>

namespace velmor {

std::string_view message_line_end();

}  // namespace velmor
