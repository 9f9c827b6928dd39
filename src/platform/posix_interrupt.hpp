// The handler of the POSIX build's ending signals, and the small
// registration through which the pieces that must set something right
// before such a signal ends the process tell it what.
//
// Every signal whose default action ends the process (posix_support.hpp's
// list; SIGXFSZ aside, which the process ignores) gets the one handler when
// the process starts and keeps it to the end, so that a signal finds it in
// place at any moment. That is what keeps a write whole: a signal at its
// default action marks the process as dying the moment it comes, and a
// buffered write in progress then stops at the next page boundary (Linux's
// page-cache write path), leaving part of any line that crosses one; a
// handled signal waits for the write's end. The handler takes the step the
// current phase has registered (the capture's cuts the number file back to
// its last whole line, the key wait's puts the terminal's mode back), then
// ends the process by the same signal at its default action, as the shell
// expects (posix::end_by_default_action: as the first process of a PID
// namespace, with 128 + its number). A signal that is ignored or handled
// when the process starts keeps that (nohup, trap '' TERM, SIGINT in a
// background job, a sanitizer's handlers of the fault signals).
//
// No two handlers interleave: each runs with every ending signal blocked,
// and with the stop signals and SIGCONT, whose handlers the key wait has, so
// that none of those sets the wait's mode again behind it.
//
// POSIX platform files only; the portable core never includes this header.
#pragma once

#include <csignal>

namespace velmor::posix {

// Installs the handlers. Once, when the process starts, after SIGXFSZ is
// ignored.
void install_ending_handlers();

// The signals that every handler of the process blocks while it runs: the
// ending ones, the stop signals and SIGCONT.
sigset_t handlers_mask();

// One slot for each piece; the handler takes the steps in this order.
enum class EndingSlot { console_mode, number_file };

// Puts `step` into its slot, or empties the slot with nullptr. From then on
// an ending signal runs it before the process ends. The step must be
// async-signal-safe, may read whatever its piece wrote before registering
// it, and has nothing left to report to. Async-signal-safe itself.
void on_ending_signal(EndingSlot slot, void (*step)());

}  // namespace velmor::posix
