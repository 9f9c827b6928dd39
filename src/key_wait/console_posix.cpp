// The key wait on a POSIX terminal. The console input device is the
// controlling terminal, /dev/tty, whatever standard input is. For the wait
// it is put in non-canonical mode with no echo, no signal keys and no flow
// control, so every key (Ctrl+C too) arrives as bytes; the saved mode comes
// back with TCSANOW, so that a key typed while the report printed is not
// flushed away but ends the wait at once. Whether there is a wait at all is
// decided in key_wait/wait_decision.hpp; this half only finds out the
// facts.
//
// The wait takes exactly the bytes of one key and leaves every byte typed
// after it in the terminal for the next program: it reads one byte at a
// time and asks the portable key scan after each whether the key is whole.
// A terminal offers no look-ahead, so a byte is known only once it is read:
// a byte that breaks a sequence (no terminal sends one for a single key; it
// takes an Esc or a lead byte in another encoding directly followed by
// type-ahead) is taken with the key. Nothing else after the key is.
//
// Whatever ends or stops the process during the wait, the terminal gets its
// mode back first:
// - a signal whose default action ends the process restores the mode, then
//   ends the process by that same signal, so the shell reports it as usual
//   (the first process of a PID namespace exits with 128 + its number):
//   the wait registers the step with the ending signals' handler, which is
//   in place for the whole run (platform/posix_interrupt.hpp);
// - a stop signal (SIGTSTP, SIGTTIN, SIGTTOU) restores the mode, then stops
//   the process by the default action; on SIGCONT the wait goes on in its
//   mode if the process is the terminal's foreground job again, and ends
//   without touching the terminal if it was continued in the background.
//   SIGSTOP and SIGKILL cannot be caught: after SIGSTOP the terminal stays
//   in the wait's mode until the process is continued, after SIGKILL for
//   good (shells with job control put their own mode back either way).
// A stop signal that is ignored, or has a handler, when the wait begins
// keeps its disposition, as an ending signal that was so when the process
// started does.
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "key_wait/console.hpp"
#include "key_wait/key_sequence.hpp"
#include "key_wait/wait_decision.hpp"
#include "platform/posix_interrupt.hpp"
#include "platform/posix_support.hpp"

namespace velmor {

namespace {

constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// After each byte of a key that may go on, waits this long for the next.
// Terminals send a key's bytes in one write; over a slow link they trickle
// in, a few milliseconds apart. Esc alone ends the wait after this pause,
// and type-ahead within it after an Esc is read as Alt+key: 150 ms is long
// for a link and short for a person.
constexpr long continuation_wait_ms = 150;

// What the signal handlers and the step work on. Written only while none
// of them can run (before the step is registered and the handlers are
// installed).
int wait_fd = -1;
struct termios saved_mode;
struct termios wait_mode;
// Set when the process was continued in the background: the wait ends, and
// the terminal, which belongs to another job now, is not touched.
volatile sig_atomic_t wait_given_up = 0;

// Everything called in the handlers and the step is async-signal-safe:
// tcsetattr, tcgetpgrp, getpgrp, sigaction, sigprocmask, raise. Each
// handler runs with every handled signal blocked
// (posix::handlers_mask()), so no two of them interleave.

// The ending signal's step during the wait.
void restore_saved_mode() { tcsetattr(wait_fd, TCSANOW, &saved_mode); }

// Goes on with the wait in its mode, unless the process is now in the
// background of its terminal; then an ending signal no longer touches the
// terminal either.
void resume_wait() {
    if (tcgetpgrp(wait_fd) == getpgrp()) {
        tcsetattr(wait_fd, TCSANOW, &wait_mode);
    } else {
        wait_given_up = 1;
        posix::on_ending_signal(posix::EndingSlot::console_mode, nullptr);
    }
}

extern "C" void restore_and_stop(int signal_number) {
    const int saved_errno = errno;
    tcsetattr(wait_fd, TCSANOW, &saved_mode);
    struct sigaction ours{};
    posix::set_default_action(signal_number, &ours);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);
    // The process stops as the signal is let in, and goes on from here when
    // it is continued. In an orphaned process group the kernel discards the
    // stop, and the wait simply goes on.
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &ours, nullptr);
    resume_wait();
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    const int saved_errno = errno;
    resume_wait();
    errno = saved_errno;
}

// The handlers of the stop signals and SIGCONT for one wait: installed for
// each that has its default action when the wait begins, and the earlier
// actions put back at its end. They are held back outside the waits for
// input, so that a handler never runs between the test of wait_given_up
// and the next wait; one that comes meanwhile takes its earlier action
// once the wait is over, with the terminal's mode already back.
class WaitSignals {
public:
    WaitSignals() {
        sigemptyset(&held_);
        for (const int s : stop_signals) {
            take(s);
        }
        take(SIGCONT);
        sigprocmask(SIG_BLOCK, &held_, &outside_);
        for (int s = 1; s < NSIG; ++s) {
            if (taken_[s]) {
                install(s);
            }
        }
    }

    ~WaitSignals() {
        for (int s = 1; s < NSIG; ++s) {
            if (taken_[s]) {
                sigaction(s, &previous_[s], nullptr);
            }
        }
        sigprocmask(SIG_SETMASK, &outside_, nullptr);
    }

    WaitSignals(const WaitSignals&) = delete;
    WaitSignals& operator=(const WaitSignals&) = delete;

    // The signal mask for the waits for input: the one from before.
    const sigset_t& while_waiting() const { return outside_; }

private:
    void take(int signal_number) {
        if (sigaction(signal_number, nullptr, &previous_[signal_number]) != 0) {
            return;
        }
        if ((previous_[signal_number].sa_flags & SA_SIGINFO) != 0 || previous_[signal_number].sa_handler != SIG_DFL) {
            return;
        }
        taken_[signal_number] = true;
        sigaddset(&held_, signal_number);
    }

    static void install(int signal_number) {
        struct sigaction action{};
        action.sa_handler = signal_number == SIGCONT ? on_continue : restore_and_stop;
        action.sa_mask = posix::handlers_mask();
        // No SA_RESTART: a signal ends the wait for input, so that the loop
        // sees wait_given_up.
        action.sa_flags = 0;
        sigaction(signal_number, &action, nullptr);
    }

    struct sigaction previous_[NSIG] = {};
    bool taken_[NSIG] = {};
    sigset_t held_;
    sigset_t outside_;
};

long milliseconds_until(const struct timespec& deadline) {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

class PosixConsole final : public Console {
public:
    PosixConsole() {
        // Non-blocking: another program reading the same terminal may take
        // a byte between the wait for input and the read.
        int fd = posix::open_fd("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        // pselect cannot watch a descriptor past FD_SETSIZE; such a process
        // (started with over a thousand descriptors open) gets no key wait.
        if (fd >= FD_SETSIZE) {
            ::close(fd);
            fd = -1;
        }
        fd_ = fd;
    }

    ~PosixConsole() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    void wait_for_key() override {
        if (!should_wait(wait_facts())) {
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

        wait_fd = fd_;
        saved_mode = saved;
        wait_mode = raw;
        wait_given_up = 0;
        // The step is there before the mode changes and until it is back: an
        // ending signal at any moment between puts the saved mode back.
        posix::on_ending_signal(posix::EndingSlot::console_mode, restore_saved_mode);
        {
            const WaitSignals signals;
            if (tcsetattr(fd_, TCSANOW, &raw) == 0) {
                read_one_key(signals.while_waiting());
            }
            if (wait_given_up == 0) {
                tcsetattr(fd_, TCSANOW, &saved);
            }
            posix::on_ending_signal(posix::EndingSlot::console_mode, nullptr);
        }
    }

private:
    enum class Next { byte, pause, end };

    // Without a terminal nothing more is asked, so that a run without one
    // looks at each standard stream once, when it starts (the system-call
    // contract counts those looks).
    WaitFacts wait_facts() const {
        WaitFacts facts{.console_open = fd_ >= 0, .someone_at_it = true};
        if (facts.console_open) {
            facts.output_is_pipe = is_pipe(STDOUT_FILENO);
            facts.error_is_pipe = is_pipe(STDERR_FILENO);
            facts.in_foreground = tcgetpgrp(fd_) == getpgrp();
        }
        return facts;
    }

    static bool is_pipe(int fd) {
        struct stat status{};
        return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
    }

    // Reads the bytes of one key, and no byte after it.
    void read_one_key(const sigset_t& while_waiting) const {
        unsigned char key[longest_key];
        std::size_t length = 0;
        while (length < longest_key) {
            const Next next = next_byte(key[length], length == 0, while_waiting);
            if (next != Next::byte) {
                // A pause ends a key that could go on: Esc alone, or a
                // sequence cut short. The key is what came.
                return;
            }
            ++length;
            if (key_is_complete({key, length})) {
                return;
            }
        }
    }

    // Waits for the next byte, without a time-out for a key's first byte
    // and up to continuation_wait_ms for each later one, and reads it.
    Next next_byte(unsigned char& byte, bool first, const sigset_t& while_waiting) const {
        struct timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += continuation_wait_ms / 1000;
        deadline.tv_nsec += (continuation_wait_ms % 1000) * 1000000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        for (;;) {
            if (wait_given_up != 0) {
                return Next::end;
            }
            struct timespec left{};
            const struct timespec* timeout = nullptr;
            if (!first) {
                const long ms = milliseconds_until(deadline);
                if (ms <= 0) {
                    return Next::pause;
                }
                left.tv_sec = ms / 1000;
                left.tv_nsec = (ms % 1000) * 1000000;
                timeout = &left;
            }
            // pselect lets the wait's signals in only while it waits, so that
            // none slips in between the test above and the wait. (ppoll would
            // do the same but is missing on macOS; pselect is in every POSIX
            // system.) A hang-up or an error shows as readable, and the read
            // below then ends the wait. An interrupted pselect goes back to
            // the test above, not straight into another wait (so not through
            // the shared retry): the signal may have given the wait up.
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd_, &readable);
            const int n = pselect(fd_ + 1, &readable, nullptr, nullptr, timeout, &while_waiting);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n == 0) {
                return Next::pause;
            }
            if (n < 0) {
                return Next::end;
            }
            const IoResult got = posix::read_fd(fd_, &byte, 1);
            if (!got.failed && got.count == 1) {
                return Next::byte;
            }
            if (got.failed && (got.error.code == EAGAIN || got.error.code == EWOULDBLOCK)) {
                continue;  // another reader of the terminal took the byte
            }
            return Next::end;  // hung up, or the terminal cannot be read
        }
    }

    int fd_ = -1;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<PosixConsole>(); }

}  // namespace velmor
