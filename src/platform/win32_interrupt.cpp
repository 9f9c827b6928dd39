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
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        break;
    default:
        // Log-off and shut-down do not come here: the system calls no
        // console handler of a process that loads user32, as this one does
        // for the checks of the console's window, wherever it runs (a
        // service's child too). The session's end reaches such a process
        // through its windows, of which it has none, and the system then
        // ends it. Should one come all the same, the next handler, the
        // system's default, ends the process.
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
