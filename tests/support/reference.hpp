// Reference computations for the fuzz targets and the unit tests, written
// again from the description of the program's behaviour and sharing no code
// with it: one
// plain pass each over whole strings, with no buffers, pieces or streams, so
// that an error in the program's incremental machinery cannot hide behind
// the same error here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/os_error.hpp"

namespace velmor::reference {

// Standard input as text: every CR dropped, the first 0x1A ends the input.
inline std::string translate_input(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\x1A') {
            break;
        }
        if (c != '\r') {
            text += c;
        }
    }
    return text;
}

inline bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The entries of translated input: the runs of bytes between separators.
inline std::vector<std::string> split_entries(std::string_view text) {
    std::vector<std::string> entries;
    std::string current;
    for (const char c : text) {
        if (is_separator(c)) {
            if (!current.empty()) {
                entries.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        entries.push_back(current);
    }
    return entries;
}

// The bytes of the number file for these entries.
inline std::string file_bytes(const std::vector<std::string>& entries) {
    std::string bytes;
    for (const auto& e : entries) {
        bytes += e;
        bytes += "\r\n";
    }
    return bytes;
}

// The number file read back: CR LF becomes LF, any other CR stays, and the
// first 0x1A ends the data.
inline std::string translate_read_back(std::string_view bytes) {
    std::string chars;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1A') {
            break;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        chars += bytes[i];
    }
    return chars;
}

// The quoted text of a warning: printable ASCII as it is, quote and
// backslash escaped, every other byte as \xhh; at most 40 bytes, then "...".
inline std::string quote(std::string_view text) {
    std::string quoted = "\"";
    const std::size_t shown = text.size() < 40 ? text.size() : 40;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            quoted += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            quoted += hex;
        }
    }
    if (text.size() > 40) {
        quoted += "...";
    }
    return quoted + "\"";
}

struct Report {
    std::string out;       // standard output bytes
    std::string warnings;  // standard error bytes
};

// Whether a run of decimal digits (no sign) exceeds `limit`, by comparing
// the digit strings without leading zeros: no arithmetic that could wrap.
inline bool digits_exceed(std::string_view digits, std::string_view limit) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() != limit.size()) {
        return digits.size() > limit.size();
    }
    return digits > limit;
}

// The report of a number file holding `entries`. Entries hold no
// whitespace, so each is one line, read as numbers one after the other: an
// optional sign and a run of digits is a number, or out of range together
// with the rest of the line, and a sign or other character not followed by a
// digit makes the rest of the line "not a whole number".
inline Report report(const std::vector<std::string>& entries, std::string_view file_name) {
    Report r;
    for (std::size_t line = 0; line < entries.size(); ++line) {
        const std::string& e = entries[line];
        std::size_t pos = 0;
        while (pos < e.size()) {
            const std::size_t start = pos;
            const bool negative = e[pos] == '-';
            if (e[pos] == '-' || e[pos] == '+') {
                ++pos;
            }
            const std::size_t digits_start = pos;
            while (pos < e.size() && e[pos] >= '0' && e[pos] <= '9') {
                ++pos;
            }
            const std::string prefix =
                std::string("velmor: ") + std::string(file_name) + " line " + std::to_string(line + 1) + ": ";
            if (pos == digits_start) {
                r.warnings += prefix + "not a whole number: " + quote(std::string_view(e).substr(start)) +
                              std::string(message_line_end());
                break;
            }
            const std::string_view digits = std::string_view(e).substr(digits_start, pos - digits_start);
            if (digits_exceed(digits, negative ? "2147483648" : "2147483647")) {
                // The rest of the entry goes with it: one warning.
                r.warnings += prefix + "out of range: " + quote(std::string_view(e).substr(start)) +
                              std::string(message_line_end());
                break;
            }
            const long long magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
            const int n = static_cast<int>(negative ? -magnitude : magnitude);
            char text[64];
            std::snprintf(text, sizeof text, "%d  %.6g", n, static_cast<double>(static_cast<float>(n / 5.0)));
            r.out += text;
            r.out += "\r\n";
        }
    }
    return r;
}

}  // namespace velmor::reference
