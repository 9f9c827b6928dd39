// The six bytes that separate entries and that are skipped before a number:
// tab, line feed, vertical tab, form feed, carriage return and space. Fixed,
// whatever the locale; no byte above 0x7F is whitespace.
#pragma once

namespace velmor {

constexpr bool is_whitespace(unsigned char byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

}  // namespace velmor
