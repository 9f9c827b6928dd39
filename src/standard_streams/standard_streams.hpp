// Raw byte access to the process's standard input, output and error. No
// translation happens here: the text layers above (input translation,
// text-mode output) are portable and shared by every platform.
#pragma once

#include <cstddef>
#include <string_view>

#include "io_types.hpp"

namespace velmor {

// The stream's name as the messages use it ("standard output").
std::string_view name_of(StandardStream stream);

class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;
    // One read call; 0 bytes is the end of input. Interrupted calls are
    // retried inside, and so are calls that would block: a read only fails
    // for good.
    virtual IoResult read(unsigned char* data, std::size_t size) = 0;
};

class ByteSink {
public:
    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    virtual ~ByteSink() = default;
    // One write call; it may take fewer bytes than offered. Interrupted calls
    // are retried inside, and calls that would block are waited out: a write
    // takes nothing only when the system accepts nothing for good.
    virtual IoResult write(const unsigned char* data, std::size_t size) = 0;
};

ByteSource& standard_input();
ByteSink& standard_output();
ByteSink& standard_error();

// Offers `size` bytes until all are taken, a call fails, or a call takes
// nothing. Returns the failure, if any.
IoResult write_all(ByteSink& sink, const unsigned char* data, std::size_t size);

}  // namespace velmor
