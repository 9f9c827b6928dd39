// The console control handler and its registration; see win32_interrupt.hpp.
#include "platform/win32_interrupt.hpp"

#include <windows.h>

#include <cstddef>
#include <iterator>

namespace velmor::win32 {

namespace {

// Taken shared by each hold and for good by the handler, which never gives
// it back: the process ends under it.
SRWLOCK lock = SRWLOCK_INIT;

// The registered steps, by slot; guarded by the lock.
void (*steps[2])() = {};

BOOL WINAPI end_on_interrupt(DWORD event) {
    // Log-off and shut-down come here only until user32 is loaded, which
    // the key wait does for the checks of the console's window: the system
    // calls no console handler of a process that has it, and the session's
    // end then reaches the process through its windows, of which it has
    // none, and the system ends it.
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    // The system's shut-down: the process ends as at a closed console.
    case CTRL_SHUTDOWN_EVENT:
        break;
    case CTRL_LOGOFF_EVENT:
        // Some user's log-off, said to a service's processes alone (an
        // interactive one ends with its session): not this run's end, which
        // the system's default handler would make it.
        return TRUE;
    default:
        // The next handler, the system's default, decides.
        return FALSE;
    }
    AcquireSRWLockExclusive(&lock);
    for (void (*const step)() : steps) {
        if (step != nullptr) {
            step();
        }
    }
    // Nothing of the process may run on: not the report, not the
    // destructors. Every stored entry is already with the system.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

void install_interrupt_handler() { SetConsoleCtrlHandler(end_on_interrupt, TRUE); }

void on_interrupt(InterruptSlot slot, void (*step)()) {
    static_assert(std::size(steps) == static_cast<std::size_t>(InterruptSlot::number_file) + 1);
    AcquireSRWLockExclusive(&lock);
    steps[static_cast<std::size_t>(slot)] = step;
    ReleaseSRWLockExclusive(&lock);
}

InterruptHold::InterruptHold() { AcquireSRWLockShared(&lock); }

InterruptHold::~InterruptHold() { ReleaseSRWLockShared(&lock); }

}  // namespace velmor::win32
