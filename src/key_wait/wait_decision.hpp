// POSIX and Windows: whether the key wait at the end of a run waits at all,
// decided from what the platform half found out about the console and the
// standard streams. Pure and portable, so that its table runs on every
// platform; both halves of the key wait (console_posix.cpp,
// console_win32.cpp) gather the facts and then ask here.
//
// Each reason not to wait is a case where a key taken would be nobody's or
// somebody else's: there is no console, or nobody can type at it; another
// job of the shell has the terminal; or a program reads standard output or
// error through a pipe (velmor | less, velmor 2>&1 >/dev/null | less for
// the warnings alone), and the console is that pager's: a key taken here is
// one it never gets, and a pager that saves the terminal's mode while the
// wait has it raw restores it raw.
//
// Whether a Windows console has someone at it is a decision of its own
// (windows/console_window.hpp), taken in here as one fact: its six facts of a
// window mean nothing to a POSIX terminal, and its table covers them.
#pragma once

namespace velmor {

struct WaitFacts {
    // The console input device is open: the controlling terminal
    // (/dev/tty), or the console (CONIN$).
    bool console_open = false;
    // Someone can press a key at it. Windows: someone_can_press_a_key on
    // the console's window. A POSIX terminal is typed at by whoever holds
    // it: always.
    bool someone_at_it = false;
    // The process has the console to itself. POSIX: it is in the terminal's
    // foreground process group; a job in the background that touched the
    // terminal's mode would be stopped by SIGTTOU. A Windows console has no
    // jobs: always.
    bool in_foreground = false;
    // Standard output, and standard error, is a pipe: POSIX a FIFO or a
    // socket (some shells make their pipes of socket pairs), Windows
    // FILE_TYPE_PIPE.
    bool output_is_pipe = false;
    bool error_is_pipe = false;
};

bool should_wait(const WaitFacts& facts);

}  // namespace velmor
