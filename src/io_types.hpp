// The words every layer uses to speak of input and output: which standard
// stream, the operating system's error code, and what one read or write call
// came to. Plain types with no behaviour, at the bottom of the include
// graph: the core, the platform layer and the pure functions all include
// this header, and it includes nothing of the program's.
#pragma once

#include <cstddef>

namespace velmor {

// The three standard streams, to name one of them in a question about it.
enum class StandardStream { input, output, error };

// A failure reported by the operating system, as it travels from a platform
// layer up to the diagnostics sink. The portable core never interprets the
// code; it only carries it and asks the platform for the reason text.
struct OsError {
    // errno on POSIX, GetLastError() on Windows. 0 means the call neither
    // failed nor made progress (a write that accepted no bytes).
    int code = 0;
};

// The outcome of one read or write call: how many bytes moved, or why none
// could. A short count is not a failure.
struct IoResult {
    std::size_t count = 0;
    bool failed = false;
    OsError error{};

    static IoResult done(std::size_t n) { return {n, false, {}}; }
    static IoResult failure(OsError e) { return {0, true, e}; }
};

}  // namespace velmor
