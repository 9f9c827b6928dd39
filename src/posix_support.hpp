// Helpers shared by the POSIX platform files only; the portable core never
// includes this header.
#pragma once

#include <cstddef>

#include "os_error.hpp"

namespace velmor::posix {

// One read(2) or write(2), retried while a signal interrupts it.
IoResult read_fd(int fd, unsigned char* data, std::size_t size);
IoResult write_fd(int fd, const unsigned char* data, std::size_t size);

// Moves a freshly opened descriptor to 3 or above, so that a file the
// program opens never stands in for a standard stream that was closed at
// start. Returns the descriptor to use, or -1 with errno set (the original
// is closed then).
int keep_clear_of_standard_streams(int fd);

}  // namespace velmor::posix
