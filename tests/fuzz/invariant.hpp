// How a fuzz target states an invariant: a broken one prints what was
// expected and what came, then aborts, which libFuzzer (or the replay
// driver) reports as a finding together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmor::fuzzing {

inline void print_bytes(const char* label, std::string_view bytes) {
    std::fprintf(stderr, "%s (%zu bytes): \"", label, bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            std::fputc(byte, stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", byte);
        }
    }
    std::fputs("\"\n", stderr);
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline void require_equal(std::string_view expected, std::string_view actual, const char* what) {
    if (expected != actual) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        print_bytes("expected", expected);
        print_bytes("actual", actual);
        std::abort();
    }
}

}  // namespace velmor::fuzzing
