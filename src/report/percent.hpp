// The twenty-percent value and its text, as pure functions; the report line
// that joins it to the number is report/report_line.hpp.
#pragma once

#include <cstdint>

namespace velmor {

// Twenty percent of n: the exact value of n / 5 rounded once to the nearest
// single-precision number, ties to even.
float twenty_percent(std::int32_t n);

// The real text: general notation with 6 significant digits, locale-free
// (the text of printf's "%.6g" in the C locale). Returns the end of the text
// written at `out`, which must have room for 16 bytes: bytes past the end
// of the text may be written within them.
char* format_real(char* out, float value);

}  // namespace velmor
