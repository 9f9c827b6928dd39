// A failure reported by the operating system, as it travels from a platform
// layer up to the diagnostics sink. The portable core never interprets the
// code; it only carries it and asks the platform for the reason text.
#pragma once

#include <cstddef>
#include <string>

namespace velmor {

struct OsError {
    // errno on POSIX, GetLastError() on Windows. 0 means the call neither
    // failed nor made progress (a write that accepted no bytes).
    int code = 0;
};

// The operating system's own wording for the failure, without a trailing
// line end. Implemented once per platform.
std::string describe(OsError error);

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
