// POSIX reason texts: the system's own, from strerror(3); messages end with
// LF, as every line of a POSIX tool's diagnostics.
#include <cstring>

#include "diagnostics/os_error.hpp"

namespace velmor {

std::string describe(OsError error) { return std::strerror(error.code); }

std::string_view message_line_end() { return "\n"; }

}  // namespace velmor
