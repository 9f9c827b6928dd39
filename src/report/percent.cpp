// Twenty-percent value and the report line text.
//
// Dividing in double precision and then rounding to float gives the
// correctly rounded n / 5 for every 32-bit n: the quotient is exact in double
// when 5 divides n, and otherwise its binary expansion repeats with period 4
// (0011), so the double result can never sit exactly on a float rounding
// boundary and the second rounding cannot go astray. The exhaustive test
// checks all 2^32 inputs against integer arithmetic.
#include "report/percent.hpp"

#include <charconv>

namespace velmor {

float twenty_percent(std::int32_t n) {
    return static_cast<float>(static_cast<double>(n) / 5.0);
}

char* format_real(char* out, float value) {
    // std::to_chars with general notation and a precision is specified as
    // printf's %.*g in the C locale, without consulting any locale.
    return std::to_chars(out, out + 16, static_cast<double>(value), std::chars_format::general, 6).ptr;
}

char* format_report_line(char* out, std::int32_t n) {
    char* p = std::to_chars(out, out + 11, n).ptr;
    *p++ = ' ';
    *p++ = ' ';
    p = format_real(p, twenty_percent(n));
    *p++ = '\n';
    return p;
}

}  // namespace velmor
