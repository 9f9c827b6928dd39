// POSIX messages end with LF, as every line of a POSIX tool's diagnostics.
#include "platform/message_line_end.hpp"

namespace velmor {

std::string_view message_line_end() { return "\n"; }

}  // namespace velmor
