// The twenty-percent value and the report line text: the table of worked
// values, and a differential check of the real text against the C library's
// "%.6g" on random inputs and on six-digit rounding boundaries; the decimal
// text of counts at every length's edges.
#include "report/percent.hpp"
#include "report/report_line.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/decimal.hpp"

namespace velmor {
namespace {

std::string real_text(float value) {
    char buffer[32];
    return {buffer, format_real(buffer, value)};
}

std::string report_line(std::int32_t n) {
    char buffer[max_report_line];
    return {buffer, format_report_line(buffer, n)};
}

TEST(ReportLine, WorkedValues) {
    const struct {
        std::int32_t n;
        double exact;  // twenty percent, exactly as a float holds it
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {1, 0.20000000298023223876953125, "0.2"},
        {2, 0.4000000059604644775390625, "0.4"},
        {3, 0.60000002384185791015625, "0.6"},
        {5, 1, "1"},
        {7, 1.39999997615814208984375, "1.4"},
        {10, 2, "2"},
        {33, 6.599999904632568359375, "6.6"},
        {99, 19.799999237060546875, "19.8"},
        {123, 24.6000003814697265625, "24.6"},
        {150, 30, "30"},
        {1000, 200, "200"},
        {12345, 2469, "2469"},
        {123456, 24691.19921875, "24691.2"},
        {999999, 199999.796875, "200000"},
        {1234567, 246913.40625, "246913"},
        {4999997, 999999.375, "999999"},
        {4999998, 999999.625, "1e+06"},
        {5000000, 1000000, "1e+06"},
        {6172825, 1234565, "1.23456e+06"},
        {6172875, 1234575, "1.23458e+06"},
        {9999999, 1999999.75, "2e+06"},
        {12345678, 2469135.5, "2.46914e+06"},
        {123456789, 24691358, "2.46914e+07"},
        {1000000000, 200000000, "2e+08"},
        {2147483647, 429496736, "4.29497e+08"},
        {-1, -0.20000000298023223876953125, "-0.2"},
        {-7, -1.39999997615814208984375, "-1.4"},
        {-2147483647 - 1, -429496736, "-4.29497e+08"},
    };
    for (const auto& c : cases) {
        const float value = twenty_percent(c.n);
        EXPECT_EQ(static_cast<double>(value), c.exact) << c.n;
        EXPECT_EQ(real_text(value), c.text) << c.n;
        EXPECT_EQ(report_line(c.n), std::to_string(c.n) + "  " + c.text + "\n");
    }
}

TEST(ReportLine, AgreesWithPrintfOnRandomAndBoundaryInputs) {
    std::vector<std::int32_t> inputs;
    std::mt19937 random(20261222);
    for (int i = 0; i < 300000; ++i) {
        inputs.push_back(static_cast<std::int32_t>(random()));
    }
    // Values whose twenty percent lies next to a six-digit rounding boundary:
    // n = 5 * (d * 10^k + 5 * 10^(k-1)) and its neighbours, both signs.
    for (std::int64_t scale = 10; scale <= 1000; scale *= 10) {
        for (std::int64_t digits = 100000; digits < 1000000; digits += 997) {
            const std::int64_t tie = 5 * (digits * scale + scale / 2);
            for (std::int64_t d = -2; d <= 2; ++d) {
                if (tie + d <= 2147483647) {
                    inputs.push_back(static_cast<std::int32_t>(tie + d));
                    inputs.push_back(static_cast<std::int32_t>(-(tie + d)));
                }
            }
        }
    }
    for (const std::int32_t n : inputs) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%d  %.6g\n", n, static_cast<double>(twenty_percent(n)));
        ASSERT_EQ(report_line(n), expected);
    }
}

// The real text of any float, not only of fifths: the fast path's edges
// (0.125 and 1e9), the values just inside and outside them, and random bit
// patterns of every magnitude, against printf.
TEST(RealText, AgreesWithPrintfOnAnyFloat) {
    std::vector<float> values = {0.125F,          1e9F,      0.0F,      -0.0F,     0.1F,       1e-5F, 3.4e38F,
                                 1.17549435e-38F, 999999.5F, 99999.95F, 9.999995F, 0.9999995F, 1e8F,  5e8F};
    for (const float edge : {0.125F, 1e9F, 1e6F, 1.0F}) {
        values.push_back(std::nextafter(edge, 0.0F));
        values.push_back(std::nextafter(edge, 2e9F));
    }
    std::mt19937 random(20261223);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (const float value : values) {
        for (const float signed_value : {value, -value}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.6g", static_cast<double>(signed_value));
            ASSERT_EQ(real_text(signed_value), expected) << signed_value;
        }
    }
}

// The line number of a warning: both sides of every power of ten, of 2^32
// (where the text leaves the 32-bit path) and the largest count, against
// std::to_chars. (The exhaustive check covers every 32-bit value.)
TEST(CountText, AgreesWithToCharsAtEveryLengthsEdges) {
    std::vector<std::uint64_t> counts = {0, 1, UINT32_MAX, std::uint64_t{UINT32_MAX} + 1, UINT64_MAX, UINT64_MAX - 1};
    for (std::uint64_t power = 10; power <= 10000000000000000000ULL; power *= 10) {
        counts.push_back(power - 1);
        counts.push_back(power);
        counts.push_back(power + 1);
        if (power > UINT64_MAX / 10) {
            break;
        }
    }
    for (const std::uint64_t n : counts) {
        char expected[max_count_text];
        const std::string want(expected, std::to_chars(expected, expected + sizeof expected, n).ptr);
        char text[max_count_text];
        EXPECT_EQ(std::string(text, format_count(text, n)), want);
    }
}

}  // namespace
}  // namespace velmor
