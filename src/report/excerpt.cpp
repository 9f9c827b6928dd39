// Escaping of warning excerpts; see excerpt.hpp.
#include "report/excerpt.hpp"

namespace velmor {

// Into a plain buffer, then one append: appending byte by byte to the
// string was over half of a warning's instructions (measured with callgrind
// on a file of short words; bench/micro Report_Words).
char* Excerpt::quote(char* out) const {
    static constexpr char hex[] = "0123456789abcdef";
    // Local copies: every store through `out` could otherwise change them.
    const unsigned char* const bytes = bytes_;
    const std::size_t size = size_;
    *out++ = '"';
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == '"' || byte == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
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

std::string Excerpt::quoted() const {
    std::string text;
    append_quoted(text);
    return text;
}

void Excerpt::append_quoted(std::string& text) const {
    char buffer[max_quoted];
    text.append(buffer, quote(buffer));
}

}  // namespace velmor
