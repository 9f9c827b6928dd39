// The arithmetic and the text of one report line, as pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmor {

// Twenty percent of n: the exact value of n / 5 rounded once to the nearest
// single-precision number, ties to even.
float twenty_percent(std::int32_t n);

// Longest texts: "-2147483648" (11) and a real text such as "-4.29497e+08"
// (12); a report line is both, two spaces and a line feed. The real text is
// given 16 bytes of room (see format_real), so the line buffer has 4 more.
constexpr std::size_t max_report_line = 11 + 2 + 16 + 1;

// The real text: general notation with 6 significant digits, locale-free
// (the text of printf's "%.6g" in the C locale). Returns the end of the text
// written at `out`, which must have room for 16 bytes: bytes past the end
// of the text may be written within them.
char* format_real(char* out, float value);

// "<integer text>  <real text>\n". Returns the end of the text written at
// `out`, which must have room for max_report_line bytes.
char* format_report_line(char* out, std::int32_t n);

}  // namespace velmor
