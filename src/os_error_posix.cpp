// POSIX reason texts and the descriptor helpers of the POSIX platform files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os_error.hpp"
#include "posix_support.hpp"

namespace velmor {

std::string describe(OsError error) {
    // strerror(0) would describe a success, so a write that moved no bytes yet set no error gets
    // its own wording.
    if (error.code == 0) {
        return "the system accepted no bytes";
    }
    return std::strerror(error.code);
}

namespace posix {

IoResult read_fd(int fd, unsigned char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0) {
            return IoResult::done(static_cast<std::size_t>(n));
        }
        // EINTR means a signal arrived before any byte moved, so calling again neither loses nor
        // repeats data.
        if (errno != EINTR) {
            return IoResult::failure(OsError{errno});
        }
    }
}

IoResult write_fd(int fd, const unsigned char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            return IoResult::done(static_cast<std::size_t>(n));
        }
        if (errno != EINTR) {
            return IoResult::failure(OsError{errno});
        }
    }
}

int keep_clear_of_standard_streams(int fd) {
    if (fd < 0 || fd > 2) {
        return fd;
    }
    // The copy takes the lowest free number from 3 up: with standard output closed, a file opened
    // as 1 may come back as 3.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // close() may overwrite errno, which must still tell why the copy failed when `moved` is -1.
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

}  // namespace posix
}  // namespace velmor
