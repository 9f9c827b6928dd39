// The six bytes that separate entries and that are skipped before a number:
// tab, line feed, vertical tab, form feed, carriage return and space. Fixed,
// whatever the locale; no byte above 0x7F is whitespace.
#pragma once

#include <array>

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

}  // namespace velmor
