// Twenty-percent value and its text.
//
// Dividing in double precision and then rounding to float gives the
// correctly rounded n / 5 for every 32-bit n: the quotient is exact in double
// when 5 divides n, and otherwise its binary expansion repeats with period 4
// (0011), so the double result can never sit exactly on a float rounding
// boundary and the second rounding cannot go astray. The exhaustive test
// checks all 2^32 inputs against integer arithmetic.
//
// The real text has a fast path for the magnitudes a report can produce
// (0.2 up to 429496736) and snprintf for every other float:
// std::to_chars(double, general, 6) cost as much as the rest of a report
// line's work together, and std::to_chars from the float is no faster
// (bench/micro RealText; figures in bench/README.md); the library's float
// to_chars also pulls libm into the program's start-up. The fast path is
// exact integer arithmetic, and the exhaustive test holds every report line
// of all 2^32 inputs against printf's "%d  %.6g".
#include "report/percent.hpp"

#include <bit>
#include <cstdio>
#include <cstring>

#include "report/decimal.hpp"

namespace velmor {

float twenty_percent(std::int32_t n) { return static_cast<float>(static_cast<double>(n) / 5.0); }

namespace {

// Rounds quotient + remainder / divisor to the nearest integer, ties to even.
std::uint64_t round_half_even(std::uint64_t quotient, std::uint64_t remainder, std::uint64_t divisor) {
    const std::uint64_t twice = 2 * remainder;
    return quotient + (twice > divisor || (twice == divisor && (quotient & 1) != 0) ? 1 : 0);
}

// "%.6g" of a magnitude in [0.125, 1e9). Such a float is exactly F / 2^26
// with F an integer below 2^56: its last significant bit is worth at least
// 2^-26. With X its decimal exponent, the six significant digits are
// F * 10^(5-X) / 2^26 when X <= 5 (the product stays below 10^6 * 2^26), and
// F / (2^26 * 10^(X-5)) otherwise, each rounded from its exact remainder.
char* format_magnitude(char* out, float magnitude) {
    static constexpr float powers[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F, 1e8F, 1e9F};
    static constexpr std::uint64_t scale[] = {1000000, 100000, 10000, 1000, 100, 10, 1};  // 10^(5-X)
    constexpr int fraction_bits = 26;
    constexpr std::uint64_t one = std::uint64_t{1} << fraction_bits;

    const auto fixed = static_cast<std::uint64_t>(static_cast<double>(magnitude) * static_cast<double>(one));
    // X from the binary exponent k of the magnitude: [2^k, 2^(k+1)) holds at
    // most one power of ten, so floor(k * log10 2) (1233 / 4096, exact for
    // these k) is X or one less, and one comparison decides.
    const int k = static_cast<int>(std::bit_cast<std::uint32_t>(magnitude) >> 23) - 127;
    int x = (k * 1233) >> 12;
    if (magnitude >= powers[x + 1]) {
        ++x;
    }
    std::uint64_t digits;
    if (x <= 5) {
        const std::uint64_t scaled = fixed * scale[x + 1];
        digits = round_half_even(scaled >> fraction_bits, scaled & (one - 1), one);
    } else {
        // Constant divisors per exponent, so that the compiler multiplies.
        switch (x) {
        case 6:
            digits = round_half_even(fixed / (10 * one), fixed % (10 * one), 10 * one);
            break;
        case 7:
            digits = round_half_even(fixed / (100 * one), fixed % (100 * one), 100 * one);
            break;
        default:
            digits = round_half_even(fixed / (1000 * one), fixed % (1000 * one), 1000 * one);
            break;
        }
    }
    if (digits == 1000000) {  // 999999.5 and up become 1e+06, and so on
        digits = 100000;
        ++x;
    }

    // The copies below are of fixed length (short constant memcpys compile
    // to a move or two; a variable length is a library call), and may write
    // past the text's end within the room the
    // caller gives: 13 bytes at most of the 16.
    char text[12] = {};
    const auto d = static_cast<unsigned>(digits);
    put_pair(text, d / 10000);
    put_pair(text + 2, d / 100 % 100);
    put_pair(text + 4, d % 100);
    int kept = 6;
    while (text[kept - 1] == '0') {
        --kept;
    }

    if (x >= 6) {
        out[0] = text[0];
        out[1] = '.';
        copy_fixed<5>(out + 2, text + 1);
        out += kept > 1 ? kept + 1 : 1;
        out[0] = 'e';
        out[1] = '+';
        out[2] = '0';
        out[3] = static_cast<char>('0' + x);
        return out + 4;
    }
    if (x < 0) {
        out[0] = '0';
        out[1] = '.';
        copy_fixed<6>(out + 2, text);
        return out + 2 + kept;
    }
    const int whole = x + 1;
    copy_fixed<6>(out, text);
    out += whole;
    if (kept > whole) {
        out[0] = '.';
        copy_fixed<5>(out + 1, text + whole);
        out += 1 + kept - whole;
    }
    return out;
}

}  // namespace

char* format_real(char* out, float value) {
    const float magnitude = value < 0 ? -value : value;
    if (magnitude >= 0.125F && magnitude < 1e9F) {
        if (value < 0) {
            *out++ = '-';
        }
        return format_magnitude(out, magnitude);
    }
    // No report produces these. printf's own "%.6g", in the C locale the
    // program never leaves, rather than std::to_chars: the library's
    // floating-point to_chars drags libm into the program for one rounding
    // mode call, and loading that library was a good part of a one-entry
    // run (perf stat, bench/run's startup workload; figures in
    // bench/README.md).
    const int length = std::snprintf(out, 16, "%.6g", static_cast<double>(value));
    return out + (length > 0 ? length : 0);
}

}  // namespace velmor
