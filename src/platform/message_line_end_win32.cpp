// Windows messages end with CR LF, as the report does, so that
// `2> err.txt` holds one kind of line end.
#include "platform/message_line_end.hpp"

namespace velmor {

std::string_view message_line_end() { return "\r\n"; }

}  // namespace velmor
