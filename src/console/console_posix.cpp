// The key wait on a POSIX terminal. The console input device is the
// controlling terminal, /dev/tty, whatever standard input is. For the wait
// it is put in non-canonical mode with no echo, no signal keys and no flow
// control, so every key (Ctrl+C too) arrives as bytes; the saved mode comes
// back with TCSANOW, so that a key typed while the report printed is not
// flushed away but ends the wait at once.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/console.hpp"
#include "posix_support.hpp"

namespace velmor {

namespace {

// What a signal handler needs to put the terminal back. Written only while
// no handler is installed.
int restore_fd = -1;
struct termios restore_mode;

constexpr int restoring_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

extern "C" void restore_and_die(int signal_number) {
    // tcsetattr is async-signal-safe. The handler was installed with
    // SA_RESETHAND, so the raised signal takes its default action as soon as
    // the handler returns.
    const int saved = errno;
    tcsetattr(restore_fd, TCSANOW, &restore_mode);
    raise(signal_number);
    errno = saved;
}

// After the first byte of a key, waits this long for the rest of its burst.
// Terminals send a key's whole escape sequence in one write; over a slow
// link its bytes can still trickle in.
constexpr int burst_gap_ms = 30;

bool starts_multibyte_key(unsigned char first) {
    return first == 0x1B || first >= 0xC0;
}

class PosixConsole final : public Console {
public:
    PosixConsole() {
        int fd;
        do {
            fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        fd_ = posix::keep_clear_of_standard_streams(fd);
    }

    ~PosixConsole() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    void wait_for_key() override {
        if (fd_ < 0) {
            return;
        }
        // A job in the background of its shell has no console to itself:
        // touching the terminal's mode would stop it with SIGTTOU.
        if (tcgetpgrp(fd_) != getpgrp()) {
            return;
        }
        struct termios saved;
        if (tcgetattr(fd_, &saved) != 0) {
            return;
        }
        struct termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;

        restore_fd = fd_;
        restore_mode = saved;
        struct sigaction previous[std::size(restoring_signals)];
        struct sigaction action {};
        action.sa_handler = restore_and_die;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
            sigaction(restoring_signals[i], &action, &previous[i]);
        }

        if (tcsetattr(fd_, TCSANOW, &raw) == 0) {
            read_one_key();
        }
        tcsetattr(fd_, TCSANOW, &saved);

        for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
            sigaction(restoring_signals[i], &previous[i], nullptr);
        }
    }

private:
    void read_one_key() {
        unsigned char key[64];
        ssize_t n;
        do {
            n = ::read(fd_, key, sizeof key);
        } while (n < 0 && errno == EINTR);
        if (n <= 0 || !starts_multibyte_key(key[0])) {
            return;
        }
        // Take the rest of the key's burst, so none of it reaches the shell.
        struct pollfd ready {fd_, POLLIN, 0};
        while (poll(&ready, 1, burst_gap_ms) > 0 && (ready.revents & POLLIN) != 0) {
            if (::read(fd_, key, sizeof key) <= 0) {
                break;
            }
        }
    }

    int fd_ = -1;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<PosixConsole>(); }

}  // namespace velmor
