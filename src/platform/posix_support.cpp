// The POSIX helpers; see posix_support.hpp.
#include "platform/posix_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace velmor::posix {

namespace {

// Reads errno for a negative `n`, so nothing that could change errno may run between the system
// call and this.
IoResult outcome(ssize_t n) {
    if (n >= 0) {
        return IoResult::done(static_cast<std::size_t>(n));
    }
    return IoResult::failure(OsError{errno});
}

}  // namespace

void set_default_action(int signal_number, struct sigaction* previous) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, previous);
}

void end_by_default_action(int signal_number) {
    set_default_action(signal_number);
    // While the signal is blocked, raise() only leaves it pending; the unblocking below delivers
    // it, before sigprocmask returns.
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    // Reached only if the signal did not end the process: SIGTERM, 15, then gives status 143.
    _exit(128 + signal_number);
}

int descriptor_of(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return STDIN_FILENO;
    case StandardStream::output:
        return STDOUT_FILENO;
    case StandardStream::error:
        return STDERR_FILENO;
    }
    // Only a value outside the enumerators gets here; read or write on -1 fails with EBADF.
    return -1;
}

IoResult read_fd(int fd, unsigned char* data, std::size_t size) {
    return outcome(retry_on_interrupt([&] { return ::read(fd, data, size); }));
}

IoResult write_fd(int fd, const unsigned char* data, std::size_t size) {
    return outcome(retry_on_interrupt([&] { return ::write(fd, data, size); }));
}

int open_fd(const char* path, int flags, mode_t mode) {
    const int fd = retry_on_interrupt([&] { return ::open(path, flags, mode); });
    if (fd < 0 || fd > 2) {
        return fd;
    }
    // The copy shares the file offset and status flags with `fd`, so closing `fd` loses nothing.
    // It is close-on-exec whatever `flags` said.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // Keeps fcntl's errno across close(), for a caller that gets -1.
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

}  // namespace velmor::posix
