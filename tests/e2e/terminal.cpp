// Pseudo-terminal helpers; see terminal.hpp.
#include "terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace velmor::e2e {

Terminal::Terminal(Suspend suspend) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Close-on-exec keeps both ends out of programs started later; an inherited master would hold
    // the terminal open after this object closes it.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (suspend == Suspend::undefined) {
        struct termios t = mode();
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(slave_, TCSANOW, &t);
    }
    // Started last, since the thread reads master_ at once and a throw above must leave no thread
    // running.
    reader_ = std::thread([this] { read_screen(); });
}

Terminal::~Terminal() {
    // The reader must be joined before the descriptors close, or it could poll a closed or reused
    // number; its 20 ms poll bounds the delay.
    stop_ = true;
    reader_.join();
    ::close(master_);
    ::close(slave_);
}

struct termios Terminal::mode() const {
    struct termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void Terminal::type(const std::string& keys) const { (void)!::write(master_, keys.data(), keys.size()); }

std::string Terminal::screen() {
    const std::lock_guard lock(mutex_);
    return screen_;
}

std::string Terminal::unread_input() const {
    const struct termios saved = mode();
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // With VMIN and VTIME both 0, read returns 0 on an empty queue instead of blocking, which ends
    // the loop below.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(slave_, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    tcsetattr(slave_, TCSANOW, &saved);
    return bytes;
}

void Terminal::read_screen() {
    char buffer[4096];
    while (!stop_) {
        struct pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // Locked only for the append, so screen() never waits on the poll or read.
            const std::lock_guard lock(mutex_);
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

// Line speeds are not compared.
bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool running(const Process& process) {
    // Zeroed because waitid also returns 0 when the child has not ended; si_pid then stays 0,
    // while an ended child sets it.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

}  // namespace velmor::e2e
