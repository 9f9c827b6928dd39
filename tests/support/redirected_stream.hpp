// Points one standard stream of the test process at a file for the length of
// a scope, then puts the old one back: to ask the real number file whether
// it is that stream. One header with a POSIX and a Win32 source.
#pragma once

#include <cstdint>
#include <thread>

#include "standard_streams/standard_streams.hpp"

namespace velmor::testing_support {

class RedirectedStream {
public:
    // Opens `path` for reading and writing (shared with other opens) as
    // `stream`.
    RedirectedStream(StandardStream stream, const char* path);
    // A copy of an open descriptor or handle as `stream`.
    RedirectedStream(StandardStream stream, std::intptr_t open);
    ~RedirectedStream();
    RedirectedStream(const RedirectedStream&) = delete;
    RedirectedStream& operator=(const RedirectedStream&) = delete;

private:
    StandardStream stream_;
    std::intptr_t saved_;  // the descriptor or handle to put back
};

// A pipe whose read end another thread is reading, as a parent's read of a
// standard input it shares may be; the read ends with the object.
class PipeWithPendingRead {
public:
    PipeWithPendingRead();
    ~PipeWithPendingRead();
    PipeWithPendingRead(const PipeWithPendingRead&) = delete;
    PipeWithPendingRead& operator=(const PipeWithPendingRead&) = delete;
    std::intptr_t read_end() const { return read_end_; }

private:
    std::intptr_t read_end_;
    std::intptr_t write_end_;
    std::thread reader_;
};

// The name of the null device ("/dev/null", "NUL").
const char* null_device();

// Makes `link` another name (a hard link) of the file `target`.
bool make_hard_link(const char* target, const char* link);

}  // namespace velmor::testing_support
