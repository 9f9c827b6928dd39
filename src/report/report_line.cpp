// The report line's text; see report_line.hpp. The exhaustive check holds
// every line of all 2^32 inputs against printf's "%d  %.6g".
#include "report/report_line.hpp"

#include "report/decimal.hpp"
#include "report/percent.hpp"

namespace velmor {

namespace {

// The integer text, as its sign and the text of its magnitude.
char* format_integer(char* out, std::int32_t n) {
    std::uint32_t u = static_cast<std::uint32_t>(n);
    if (n < 0) {
        *out++ = '-';
        u = 0U - u;
    }
    return format_decimal(out, u);
}

}  // namespace

char* format_report_line(char* out, std::int32_t n) {
    char* p = format_integer(out, n);
    *p++ = ' ';
    *p++ = ' ';
    p = format_real(p, twenty_percent(n));
    *p++ = '\n';
    return p;
}

}  // namespace velmor
