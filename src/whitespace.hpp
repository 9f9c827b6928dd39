// The six bytes that separate entries and that are skipped before a number:
// tab, line feed, vertical tab, form feed, carriage return and space. Fixed,
// whatever the locale; no byte above 0x7F is whitespace.
#pragma once

#include <array>
#include <bit>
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
// time, four words to a step over a long run: the test
// (w - 0x21..21) & ~w & 0x80..80 is non-zero exactly when some byte of w is
// below 0x21 (exact for a bound of at most 0x80; a byte of 0x80 or more
// clears its own top bit through ~w). Its lowest flag marks exactly the
// first such byte in memory on a little-endian machine, as a borrow only
// runs towards later bytes there: so the byte is found without a loop, and
// only a control byte that separates nothing makes the scan go on after it.
// Elsewhere the flagged word is looked at byte by byte. On a long entry this
// cut the capture's scan several times over, and on a short one the loop
// over its bytes (figures in bench/README.md).
inline std::uint64_t below_0x21(const unsigned char* bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t tops = 0x8080808080808080;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return (word - 0x21 * ones) & ~word & tops;
}

inline const unsigned char* find_whitespace(const unsigned char* first, const unsigned char* last) {
    int clear_words = 0;
    while (last - first >= 8) {
        const std::uint64_t below = below_0x21(first);
        if (below == 0) {
            first += 8;
            // Two words passed whole: a long run, taken four words a step.
            if (++clear_words == 2) {
                while (last - first >= 32 && (below_0x21(first) | below_0x21(first + 8) | below_0x21(first + 16) |
                                              below_0x21(first + 24)) == 0) {
                    first += 32;
                }
                clear_words = 0;
            }
            continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
            const unsigned char* const at = first + std::countr_zero(below) / 8;
            if (whitespace_table[*at]) {
                return at;
            }
            first = at + 1;
        } else {
            for (const unsigned char* const word_end = first + 8; first < word_end; ++first) {
                if (whitespace_table[*first]) {
                    return first;
                }
            }
        }
    }
    for (; first < last; ++first) {
        if (whitespace_table[*first]) {
            return first;
        }
    }
    return last;
}

}  // namespace velmor
