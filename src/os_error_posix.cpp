// POSIX reason texts and descriptor helpers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os_error.hpp"
#include "posix_support.hpp"

namespace velmor {

std::string describe(OsError error) {
    if (error.code == 0) {
        return "the system accepted no bytes";
    }
    return std::strerror(error.code);
}

namespace posix {

int keep_clear_of_standard_streams(int fd) {
    if (fd < 0 || fd > 2) {
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

}  // namespace posix
}  // namespace velmor
