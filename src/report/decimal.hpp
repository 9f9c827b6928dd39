// Decimal text of unsigned whole numbers, as pure functions: the integer of
// a report line and the line number of a warning. Written from the last
// digit once the length is known, two digits at a time; std::to_chars took
// longer, a share of a stored number's cost and a good part of a warning's
// (figures in bench/README.md). The exhaustive check holds the
// 32-bit text against std::to_chars for all 2^32 inputs.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace velmor {

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Copies of a fixed length, as a move or two: std::memcpy into a buffer
// the caller sized is a call to __memcpy_chk under _FORTIFY_SOURCE=3,
// which release builds are hardened with, a large part of a report line's
// cost (figures in bench/README.md); std::copy_n is not checked that way.
template <std::size_t count>
void copy_fixed(char* out, const char* from) {
    std::copy_n(from, count, out);
}

inline void put_pair(char* out, unsigned pair) { copy_fixed<2>(out, digit_pairs + 2 * std::size_t{pair}); }

// The text of u at `out` (room for 10 bytes); returns its end.
inline char* format_decimal(char* out, std::uint32_t u) {
    // The length from u's bit width k: t = k * 1233 >> 12 (floor(k log10 2)
    // for k up to 32) is the length or one less, and one comparison with
    // 10^t decides. A count over the nine powers became a loop when the
    // program grew (figures in bench/README.md).
    static constexpr std::uint32_t powers[] = {1U,      10U,      100U,      1000U,      10000U,
                                               100000U, 1000000U, 10000000U, 100000000U, 1000000000U};
    const int below = static_cast<int>((static_cast<unsigned>(std::bit_width(u | 1U)) * 1233U) >> 12);
    const int length = below + ((u | 1U) >= powers[below] ? 1 : 0);
    char* p = out + length;
    while (u >= 100) {
        p -= 2;
        put_pair(p, u % 100);
        u /= 100;
    }
    if (u >= 10) {
        put_pair(p - 2, u);
    } else {
        p[-1] = static_cast<char>('0' + u);
    }
    return out + length;
}

// The most a 64-bit count takes.
constexpr std::size_t max_count_text = 20;

// The text of a count that is nearly always below 2^32, such as a line
// number, at `out` (room for max_count_text bytes); returns its end.
inline char* format_count(char* out, std::uint64_t n) {
    if (n <= UINT32_MAX) {
        return format_decimal(out, static_cast<std::uint32_t>(n));
    }
    return std::to_chars(out, out + max_count_text, n).ptr;
}

}  // namespace velmor
