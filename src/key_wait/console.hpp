// The console input device: the source of the one key press that ends a run.
// It is opened when the program starts, whatever standard input is, and
// closed when the program ends. An interrupt (a signal, Ctrl+C, Ctrl+Break,
// the console closing) ends the process as usual, but never leaves the
// device in the wait's mode, and never lets the run go on into the report.
#pragma once

#include <memory>

namespace velmor {

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    virtual ~Console() = default;

    // Waits for one key press without echo, then restores the device's mode.
    // Returns at once, silently, when there is no console to read or nobody
    // at it (a console without a window), when the process is a job in the
    // background of its terminal, and when standard output or error is a
    // pipe: the program reading it (a pager) owns the terminal then, and a
    // key or a mode taken from it would be its loss (every reason is in
    // key_wait/wait_decision.hpp).
    virtual void wait_for_key() = 0;
};

// Opens this platform's console input device. Never fails: a console that
// cannot be opened makes a Console whose wait returns at once.
std::unique_ptr<Console> open_console();

}  // namespace velmor
