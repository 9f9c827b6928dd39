// Points one standard stream of the test process at a file for the length of
// a scope, then puts the old one back: to ask the real number file whether
// it is that stream. One header with a POSIX and a Win32 source.
#pragma once

#include <cstdint>

#include "standard_streams/standard_streams.hpp"

namespace velmor::testing_support {

class RedirectedStream {
public:
    // Opens `path` for reading and writing (shared with other opens) as
    // `stream`.
    RedirectedStream(StandardStream stream, const char* path);
    ~RedirectedStream();
    RedirectedStream(const RedirectedStream&) = delete;
    RedirectedStream& operator=(const RedirectedStream&) = delete;

private:
    StandardStream stream_;
    std::intptr_t saved_;  // the descriptor or handle to put back
};

// Makes `link` another name (a hard link) of the file `target`.
bool make_hard_link(const char* target, const char* link);

}  // namespace velmor::testing_support
