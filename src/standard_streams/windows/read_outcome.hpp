// Windows: what one read of standard input came to, decided from what the
// operating system said about the call (the Win32 standard streams). Pure and portable, so that every platform's
// table of cases runs everywhere; the platform layer only puts its own
// error codes into the portable kinds below and acts on the outcome.
#pragma once

#include <cstddef>

namespace velmor {

// The system's error after a read call, in portable kinds.
enum class ReadError {
    none,
    // The call was cut short by a console interrupt (Ctrl+C, Ctrl+Break):
    // ERROR_OPERATION_ABORTED on Windows, EINTR on POSIX.
    aborted,
    // The writer of a pipe has closed it (ERROR_BROKEN_PIPE on Windows).
    writer_gone,
    // An empty pipe in non-blocking mode (ERROR_NO_DATA on a pipe in
    // PIPE_NOWAIT mode, as MSYS2, Git Bash and Cygwin hand them out).
    would_block,
    other,
};

struct ReadCall {
    bool succeeded = false;
    std::size_t count = 0;  // bytes delivered
    ReadError error = ReadError::none;
};

enum class ReadOutcome {
    data,          // deliver the bytes
    end_of_input,  // no more input, now or later
    interrupted,   // not the end: read again (an interrupt ends the process)
    wait,          // nothing yet: wait a little and read again
    failure,       // the read failed; the input ends, with the error kept
};

// Bytes that arrived are always data. A call that delivers nothing is the
// end of input unless an interrupt cut it short: a Windows console read
// interrupted by Ctrl+C succeeds with 0 bytes and says
// ERROR_OPERATION_ABORTED, and that must never end the input, or the report
// would run while the interrupt is still ending the process. An empty
// non-blocking pipe is neither an end nor a failure: its writer may still
// write, and only its closing ends the input.
ReadOutcome read_outcome(const ReadCall& call);

}  // namespace velmor
