// Escaping of warning excerpts; see excerpt.hpp.
#include "report/excerpt.hpp"

#include <array>

namespace velmor {

// Into a plain buffer, then one append: appending byte by byte to the
// string was most of a warning's cost (callgrind, bench/micro Report_Words;
// figures in bench/README.md).
namespace {

// Printable ASCII but the quote and the backslash, as a table: one load and
// one test a byte.
constexpr std::array<bool, 256> stands_for_itself = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
        table[byte] = byte != '"' && byte != '\\';
    }
    return table;
}();

}  // namespace

char* Excerpt::quote(char* out) const {
    static constexpr char hex[] = "0123456789abcdef";
    // Local copies: every store through `out` could otherwise change them.
    const unsigned char* const bytes = bytes_;
    const std::size_t size = size_;
    *out++ = '"';
    // The run of bytes that stand for themselves, usually the whole
    // excerpt, goes in one copy.
    std::size_t i = 0;
    while (i < size && stands_for_itself[bytes[i]]) {
        ++i;
    }
    std::memcpy(out, bytes, i);
    out += i;
    for (; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (stands_for_itself[byte]) {
            *out++ = static_cast<char>(byte);
        } else if (byte == '"' || byte == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(byte);
        } else {
            *out++ = '\\';
            *out++ = 'x';
            *out++ = hex[byte >> 4];
            *out++ = hex[byte & 0x0F];
        }
    }
    if (cut_) {
        *out++ = '.';
        *out++ = '.';
        *out++ = '.';
    }
    *out++ = '"';
    return out;
}

}  // namespace velmor
