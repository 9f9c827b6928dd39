// What the diagnostics sink asks of the platform: the operating system's
// reason text for a failure it reported, the one thing the portable core
// asks about an OsError, and the line end of a message on standard error.
#pragma once

#include <string>
#include <string_view>

#include "io/io_types.hpp"

namespace velmor {

// The operating system's own wording for the failure, without a trailing
// line end. Implemented once per platform.
std::string describe(OsError error);

// The platform's text line end, so that a redirected standard error reads
// as every other text file there (CR LF on Windows, LF on POSIX). The report
// and the abnormal-end message keep CR LF everywhere; only the messages
// follow the platform.
std::string_view message_line_end();

}  // namespace velmor
