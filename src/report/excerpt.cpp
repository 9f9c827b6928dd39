// Escaping of warning excerpts; see excerpt.hpp.
#include "report/excerpt.hpp"

namespace velmor {

std::string Excerpt::quoted() const {
    std::string text;
    append_quoted(text);
    return text;
}

void Excerpt::append_quoted(std::string& text) const {
    static constexpr char hex[] = "0123456789abcdef";
    text += '"';
    for (std::size_t i = 0; i < size_; ++i) {
        const unsigned char byte = bytes_[i];
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 0x0F];
        }
    }
    if (cut_) {
        text += "...";
    }
    text += '"';
}

}  // namespace velmor
