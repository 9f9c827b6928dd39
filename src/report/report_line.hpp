// The text of one report line, "<integer text>  <real text>\n", as a pure
// function: the number as typed in its plain decimal form, two spaces, and
// twenty percent of it (report/percent.hpp). The one place to change the
// report's number format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmor {

// Longest texts: "-2147483648" (11) and a real text such as "-4.29497e+08"
// (12); a report line is both, two spaces and a line feed. The real text is
// given 16 bytes of room (see format_real), so the line buffer has 4 more.
constexpr std::size_t max_report_line = 11 + 2 + 16 + 1;

// Returns the end of the text written at `out`, which must have room for
// max_report_line bytes.
char* format_report_line(char* out, std::int32_t n);

}  // namespace velmor
