// The six bytes that separate entries and that are skipped before a number:
// tab, line feed, vertical tab, form feed, carriage return and space. Fixed,
// whatever the locale; no byte above 0x7F is whitespace.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace velmor {

constexpr bool is_whitespace(unsigned char byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

// The same set as a table, for the scans over long runs of bytes: one load
// and one test a byte instead of three comparisons (callgrind, on the
// capture's scan over a long entry; figures in bench/README.md).
inline constexpr std::array<bool, 256> whitespace_table = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = is_whitespace(static_cast<unsigned char>(byte));
    }
    return table;
}();

// The first whitespace byte in [first, last), or last. Eight bytes at a
// time, four words to a step over a long run: a word none of whose bytes is
// below 0x21 holds no whitespace and is passed whole; the test
// (w - 0x21..21) & ~w & 0x80..80 is non-zero exactly when some byte is below
// 0x21 (exact for a bound of at most 0x80; a byte of 0x80 or more clears its
// own top bit through ~w). A word that has one is looked at byte by byte.
// On a long entry this cut the capture's scan several times over (figures
// in bench/README.md); on short entries the byte loop does the work as
// before.
inline std::uint64_t below_0x21(const unsigned char* bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t tops = 0x8080808080808080;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return (word - 0x21 * ones) & ~word & tops;
}

inline const unsigned char* find_whitespace(const unsigned char* first, const unsigned char* last) {
    for (;;) {
        // Two words one by one first: most entries end in one of them.
        while (last - first >= 8 && below_0x21(first) == 0) {
            first += 8;
            if (last - first < 8 || below_0x21(first) != 0) {
                break;
            }
            first += 8;
            while (last - first >= 32 && (below_0x21(first) | below_0x21(first + 8) | below_0x21(first + 16) |
                                          below_0x21(first + 24)) == 0) {
                first += 32;
            }
        }
        const unsigned char* const stop = last - first >= 8 ? first + 8 : last;
        for (; first < stop; ++first) {
            if (whitespace_table[*first]) {
                return first;
            }
        }
        if (first == last) {
            return last;
        }
    }
}

}  // namespace velmor
