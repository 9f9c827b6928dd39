// Reason-text shaping; see reason_text.hpp.
#include "diagnostics/windows/reason_text.hpp"

namespace velmor {

namespace {

bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || is_line_end(c); }

}  // namespace

std::u16string one_line_reason(std::u16string_view text) {
    std::u16string line;
    line.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_blank(text[i])) {
            line += text[i++];
            continue;
        }
        const std::size_t start = i;
        bool breaks = false;
        while (i < text.size() && is_blank(text[i])) {
            breaks = breaks || is_line_end(text[i]);
            ++i;
        }
        // Blanks at either end go; a run inside stays as it is unless it
        // breaks the line.
        if (line.empty() || i == text.size()) {
            continue;
        }
        if (breaks) {
            line += u' ';
        } else {
            line.append(text.substr(start, i - start));
        }
    }
    while (!line.empty() && (line.back() == u'.' || is_blank(line.back()))) {
        line.pop_back();
    }
    return line;
}

}  // namespace velmor
