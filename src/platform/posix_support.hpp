// Helpers shared by the POSIX platform files only; the portable core never
// includes this header. Every call here is retried while a signal
// interrupts it, so an error it returns is final.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "io/io_types.hpp"

namespace velmor::posix {

// Makes `call` (a system call returning -1 on failure) again while it fails
// with EINTR, and returns what it returned last, errno kept.
template <typename Call>
auto retry_on_interrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

// Calls `f` with each signal whose default action ends the process, besides
// SIGKILL, the real-time signals included (SIGRTMIN is no constant on every
// system). SIGPOLL, SIGPWR and SIGSTKFLT end the process where they exist
// (SIGIO is left out: on the BSDs it is ignored by default).
template <typename F>
void for_each_ending_signal(F f) {
    constexpr int ending_signals[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV,
        SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGSYS,
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGEMT
        SIGEMT,
#endif
    };
    for (const int s : ending_signals) {
        f(s);
    }
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        f(s);
    }
#endif
}

// Puts `signal_number` back to its default action, the action it had going
// to `previous` when given. Async-signal-safe.
void set_default_action(int signal_number, struct sigaction* previous = nullptr);

// Ends the process by `signal_number` at its default action, from that
// signal's handler (where it is blocked): the action is put back, the
// signal raised and let in. The first process of a PID namespace (velmor
// as the command of a container) never gets a signal at its default action
// from itself: the kernel drops it, and the handler would return into a run
// that must not go on. Such a process ends with 128 + the signal's number,
// the status a shell gives a command ended by it. Async-signal-safe; never
// returns.
[[noreturn]] void end_by_default_action(int signal_number);

// The descriptor of a standard stream: 0, 1 or 2.
int descriptor_of(StandardStream stream);

// One read(2) or write(2).
IoResult read_fd(int fd, unsigned char* data, std::size_t size);
IoResult write_fd(int fd, const unsigned char* data, std::size_t size);

// open(2), with the descriptor moved to 3 or above, so that a file the
// program opens never stands in for a standard stream that was closed at
// start. Returns the descriptor, or -1 with errno set (nothing stays open).
int open_fd(const char* path, int flags, mode_t mode = 0);

}  // namespace velmor::posix
