// Windows: the portable part of turning a system message into a reason text:
// the shape that every message of the program uses (one line, no line end, no
// full stop), worked on UTF-16 text as Windows gives it, before the platform
// converts it for where it is shown. Pure, so its table runs everywhere.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

// Every line break (CR, LF or CR LF, with the spaces around it) becomes one
// space; spaces at the start, and spaces, line ends and full stops at the
// end, go. Empty when the text holds nothing else.
std::u16string one_line_reason(std::u16string_view text);

}  // namespace velmor
