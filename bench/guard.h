/* velmor's signal calls, for the floor and the replay alike: SIGXFSZ
 * ignored at the start, then the one handler of the ending signals, in
 * place for the whole run, that cuts the file back to its last whole line
 * during the capture. The same calls as velmor's, in its order (bench/run
 * compares them; src/platform/posix_interrupt.cpp): the ending signals of
 * velmor's list (src/platform/posix_support.hpp, for_each_ending_signal)
 * blocked, the handler installed on each in the list's order but SIGXFSZ,
 * with the action it replaced put back at once where that was not the
 * default, the mask restored. Only the set-up costs anything; the handler
 * itself never runs in a benchmark.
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

/* What the handler works on: the file (-1 outside the capture) and the end
 * of its last whole line. */
static int guard_fd = -1;
static _Atomic uint64_t guard_whole;

static void guard_cut_back_and_end(int signal_number) {
    struct sigaction action = {0};
    sigset_t just_this;
    if (guard_fd >= 0) {
        const uint64_t whole = atomic_load_explicit(&guard_whole, memory_order_acquire);
        struct stat status;
        unsigned char last = 0;
        /* a line whose last write is done but not yet counted is whole */
        if (fstat(guard_fd, &status) == 0 && (uint64_t)status.st_size > whole &&
            !(pread(guard_fd, &last, 1, status.st_size - 1) == 1 && last == '\n'))
            (void)!ftruncate(guard_fd, (off_t)whole);
    }
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, NULL);
    raise(signal_number);
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, NULL);
    _exit(128 + signal_number);
}

#ifndef NSIG
#define NSIG 65
#endif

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

/* As velmor's start: the ending signals blocked; each handler but
 * SIGXFSZ's installed by the call that returns the action it replaced,
 * which is put back at once where it was not the default; the mask
 * restored. The handler blocks the ending signals, the stop signals and
 * SIGCONT. */
static void guard_install(void) {
    struct sigaction action = {0}, previous;
    sigset_t ending, before;
    int signals[NSIG];
    const size_t count = guard_ending_signals(signals);
    size_t i;
    sigemptyset(&ending);
    for (i = 0; i < count; ++i) sigaddset(&ending, signals[i]);
    sigprocmask(SIG_BLOCK, &ending, &before);
    action.sa_handler = guard_cut_back_and_end;
    action.sa_mask = ending;
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGTTIN);
    sigaddset(&action.sa_mask, SIGTTOU);
    sigaddset(&action.sa_mask, SIGCONT);
    for (i = 0; i < count; ++i) {
        const int s = signals[i];
        if (s == SIGXFSZ || sigaction(s, &action, &previous) != 0) continue;
        if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) sigaction(s, &previous, NULL);
    }
    sigprocmask(SIG_SETMASK, &before, NULL);
}

#endif
