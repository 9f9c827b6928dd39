// The console control handler of the Windows build, and the small
// registration through which the pieces that must set something right
// before an interrupt ends the process tell it what.
//
// Ctrl+C, Ctrl+Break, the closing of the console (its window closed, a
// Windows Terminal tab closed, its host gone) and the system's shut-down
// end the process at once, with the status of every interrupted console
// program, STATUS_CONTROL_C_EXIT, and without the report or any
// destructor; a log-off, which only a service's processes are told of, is
// left alone. Before that the handler takes
// the step each piece has registered: the key wait puts the console's input
// mode back, the number file cuts a part line off. The handler is installed
// when the process starts (prepare_process), before any piece can need it,
// so that no piece depends on another having been made first; a piece
// registers a step only while it has something to set right.
//
// Win32 platform files only; the portable core never includes this header.
#pragma once

namespace velmor::win32 {

// Installs the handler. Once, when the process starts.
void install_interrupt_handler();

// One slot for each piece; the handler takes the steps in this order.
enum class InterruptSlot { console_mode, number_file };

// Puts `step` into its slot, or empties the slot with nullptr. From then on
// an interrupt runs it on the handler's thread, once no hold (below) is
// left and none can begin. The step may read whatever its piece wrote
// before registering it or under a hold, must not take a hold itself, and
// has nothing left to report to: the process ends after it.
void on_interrupt(InterruptSlot slot, void (*step)());

// A stretch of the main thread that an interrupt finds either done or not
// begun (a write of the number file, a change of the console's mode): the
// handler waits for it to end, and no hold begins once the handler has.
class InterruptHold {
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
};

}  // namespace velmor::win32
