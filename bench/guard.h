/* velmor's signal calls, for the floor and the replay alike: SIGXFSZ
 * ignored at the start, and around an entry that leaves in pieces the
 * guard that cuts the file back to its last whole line when an ending
 * signal comes. The same
 * calls as velmor's, in its order (bench/run compares them): the ending
 * signals of velmor's list (src/platform/posix_support.hpp,
 * for_each_ending_signal) blocked, the handler installed on each in the
 * list's order, with the action it replaced put back at once where that
 * was not the default, the mask restored; and when the entry's line end is written,
 * the old actions of those it took put back in signal order. Only the guard's set-up and its
 * end cost anything; the handler itself never runs in a benchmark.
 */
#ifndef VELMOR_BENCH_GUARD_H
#define VELMOR_BENCH_GUARD_H

#include <errno.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

static void guard_ignore_xfsz(void) {
    struct sigaction ignore = {0};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, NULL);
}

/* What the handler works on: the file and the end of its last whole line. */
static int guard_fd = -1;
static _Atomic uint64_t guard_whole;

static void guard_cut_back_and_end(int signal_number) {
    const int saved_errno = errno;
    const uint64_t whole = atomic_load_explicit(&guard_whole, memory_order_acquire);
    struct stat status;
    unsigned char last = 0;
    struct sigaction action = {0};
    /* a line whose last write is done but not yet counted is whole */
    if (fstat(guard_fd, &status) == 0 && (uint64_t)status.st_size > whole &&
        !(pread(guard_fd, &last, 1, status.st_size - 1) == 1 && last == '\n'))
        (void)!ftruncate(guard_fd, (off_t)whole);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, NULL);
    raise(signal_number);
    errno = saved_errno;
}

#ifndef NSIG
#define NSIG 65
#endif

static struct sigaction guard_previous[NSIG];
static unsigned char guard_taken[NSIG];

/* velmor's list of the signals whose default action ends the process, in
 * its order; returns how many. */
static size_t guard_ending_signals(int out[NSIG]) {
    static const int fixed[] = {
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
    size_t n = 0, i;
    for (i = 0; i < sizeof fixed / sizeof fixed[0]; ++i) out[n++] = fixed[i];
#ifdef SIGRTMIN
    {
        int s;
        for (s = SIGRTMIN; s <= SIGRTMAX; ++s) out[n++] = s;
    }
#endif
    return n;
}

/* As velmor's guard: the ending signals blocked; each handler installed by
 * the call that returns the action it replaced, which is put back at once
 * where it was not the default; the mask restored. */
static void guard_begin(int fd) {
    struct sigaction action = {0};
    sigset_t ending, before;
    int signals[NSIG];
    const size_t count = guard_ending_signals(signals);
    size_t i;
    sigemptyset(&ending);
    for (i = 0; i < count; ++i) sigaddset(&ending, signals[i]);
    guard_fd = fd;
    atomic_store_explicit(&guard_whole, 0, memory_order_release);
    sigprocmask(SIG_BLOCK, &ending, &before);
    action.sa_handler = guard_cut_back_and_end;
    action.sa_mask = ending;
    for (i = 0; i < count; ++i) {
        const int s = signals[i];
        if (sigaction(s, &action, &guard_previous[s]) != 0) continue;
        if ((guard_previous[s].sa_flags & SA_SIGINFO) == 0 && guard_previous[s].sa_handler == SIG_DFL)
            guard_taken[s] = 1;
        else
            sigaction(s, &guard_previous[s], NULL);
    }
    sigprocmask(SIG_SETMASK, &before, NULL);
}

static void guard_end(void) {
    int s;
    for (s = 1; s < NSIG; ++s) {
        if (guard_taken[s]) sigaction(s, &guard_previous[s], NULL);
        guard_taken[s] = 0;
    }
}

#endif
