// The ending signals' handler and its registration; see posix_interrupt.hpp.
#include "platform/posix_interrupt.hpp"

#include <atomic>
#include <cstddef>
#include <iterator>

#include "platform/posix_support.hpp"

namespace velmor::posix {

namespace {

std::atomic<void (*)()> steps[2] = {};

static_assert(std::atomic<void (*)()>::is_always_lock_free, "a signal handler may only read a lock-free atomic");

extern "C" void take_step_and_end(int signal_number) {
    for (auto& slot : steps) {
        if (void (*const step)() = slot.load(std::memory_order_acquire)) {
            step();
        }
    }
    end_by_default_action(signal_number);
}

}  // namespace

sigset_t handlers_mask() {
    sigset_t mask;
    sigemptyset(&mask);
    for_each_ending_signal([&](int s) { sigaddset(&mask, s); });
    for (const int s : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        sigaddset(&mask, s);
    }
    return mask;
}

// Each handler is installed by the one call that also returns the action
// it replaced, and that action is put back at once where it was not the
// default: half the calls of asking every signal first. The ending signals
// are blocked meanwhile, so that one that comes then waits and meets the
// action in force once the mask is restored: ignored stays ignored
// (putting SIG_IGN back discards it), handled goes to its handler.
void install_ending_handlers() {
    sigset_t ending;
    sigemptyset(&ending);
    for_each_ending_signal([&](int s) { sigaddset(&ending, s); });
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    struct sigaction action{};
    action.sa_handler = take_step_and_end;
    action.sa_mask = handlers_mask();
    for_each_ending_signal([&](int s) {
        // A file-size limit is a write failure, reported: the process
        // ignores it for the whole run (process_start_posix.cpp).
        if (s == SIGXFSZ) {
            return;
        }
        struct sigaction previous{};
        if (sigaction(s, &action, &previous) != 0) {
            return;  // a signal this system reserves for itself
        }
        if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
            sigaction(s, &previous, nullptr);
        }
    });
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void on_ending_signal(EndingSlot slot, void (*step)()) {
    static_assert(std::size(steps) == static_cast<std::size_t>(EndingSlot::number_file) + 1);
    steps[static_cast<std::size_t>(slot)].store(step, std::memory_order_release);
}

}  // namespace velmor::posix
