// The six bytes that separate entries and that are skipped before a number:
// tab, line feed, vertical tab, form feed, carriage return and space. Fixed,
// whatever the locale; no byte above 0x7F is whitespace.
#pragma once

#include <array>
#include <cstdint>

#include "text/byte_words.hpp"

namespace velmor {

constexpr bool is_whitespace(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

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

// find_whitespace passes over every word with no byte below 0x21 without
// looking at its bytes: a separator above 0x20 would go unseen there.
static_assert(
    [] {
        for (unsigned byte = 0x21; byte < 256; ++byte) {
            if (whitespace_table[byte]) {
                return false;
            }
        }
        return true;
    }(),
    "every whitespace byte must lie below 0x21, or find_whitespace skips it");

// The first whitespace byte in [first, last), or last. Eight bytes at a
// time, four words to a step over a long run: a word with no byte below
// 0x21 holds no whitespace. Where the first such byte is found from the
// word test, only a control byte that separates nothing makes the scan go on
// after it; elsewhere the flagged word is looked at byte by byte. On a long
// entry this cut the capture's scan several times over, and on a short one
// the loop over its bytes (figures in bench/README.md).
inline const unsigned char* find_whitespace(const unsigned char* first, const unsigned char* last) {
    using namespace byte_words;
    int clear_words = 0;
    while (last - first >= 8) {
        const std::uint64_t flags = below(load(first), 0x21);
        if (flags == 0) {
            first += 8;
            // Two words passed whole: a long run, taken four words a step.
            if (++clear_words == 2) {
                while (last - first >= 32 && (below(load(first), 0x21) | below(load(first + 8), 0x21) |
                                              below(load(first + 16), 0x21) | below(load(first + 24), 0x21)) == 0) {
                    first += 32;
                }
                clear_words = 0;
            }
            continue;
        }
        if constexpr (first_is_exact) {
            const unsigned char* const at = first + byte_words::first(flags);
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
