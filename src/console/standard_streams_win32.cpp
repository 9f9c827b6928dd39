// Standard input, output and error as the process's standard handles, looked
// up at each call. A handle that is missing (a process started without one)
// fails its calls: nothing stands in for it, so a failed write of standard
// output is seen and reported. An interrupted console read is never taken
// for the end of input.
//
// A pipe may come in PIPE_NOWAIT mode (MSYS2, Git Bash and Cygwin hand such
// pipes to native programs): a read of an empty one fails with
// ERROR_NO_DATA, a write to a full one succeeds with no bytes. Both mean
// "not yet", and are waited out until the other end acts or closes. The
// mode is never changed: the pipe is shared with other processes, which
// rely on it.
#include <windows.h>

#include "console/read_outcome.hpp"
#include "console/standard_streams.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

bool is_pipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

// The pause before the next try on a non-blocking pipe. Such a pipe cannot
// be waited on (its handle is never signalled for data or room), so it is
// tried again after a pause that grows to a few times a second while
// nothing moves: a quick answer to a writer that is only a little late, and
// no spinning behind one that waits for a person.
class PipePause {
public:
    void wait() {
        Sleep(pause_ms_);
        pause_ms_ = pause_ms_ < longest_ms ? pause_ms_ * 2 : longest_ms;
    }
    void reset() { pause_ms_ = 1; }

private:
    static constexpr DWORD longest_ms = 50;
    DWORD pause_ms_ = 1;
};

ReadError read_error(HANDLE handle, DWORD error) {
    switch (error) {
    case NO_ERROR:
        return ReadError::none;
    case ERROR_OPERATION_ABORTED:
        return ReadError::aborted;
    case ERROR_BROKEN_PIPE:
        return ReadError::writer_gone;
    case ERROR_NO_DATA:
        return is_pipe(handle) ? ReadError::would_block : ReadError::other;
    default:
        return ReadError::other;
    }
}

class HandleSource final : public ByteSource {
public:
    explicit HandleSource(DWORD which) : which_(which) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!win32::usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        for (;;) {
            DWORD got = 0;
            // A console read cut short by Ctrl+C succeeds with no bytes and
            // says so only in the last error.
            SetLastError(NO_ERROR);
            const bool succeeded = ReadFile(handle, data, win32::call_size(size), &got, nullptr) != FALSE;
            const DWORD error = GetLastError();
            switch (read_outcome({.succeeded = succeeded, .count = got, .error = read_error(handle, error)})) {
            case ReadOutcome::data:
                pause_.reset();
                return IoResult::done(got);
            case ReadOutcome::end_of_input:
                return IoResult::done(0);
            case ReadOutcome::interrupted:
                // The console control handler is ending the process on
                // another thread; until it has, read on, so that the report
                // never starts. An interrupt the process ignores (a parent
                // can make it so) leaves the input going on, as it should.
                continue;
            case ReadOutcome::wait:
                pause_.wait();
                continue;
            case ReadOutcome::failure:
                return IoResult::failure(OsError{static_cast<int>(error)});
            }
        }
    }

private:
    DWORD which_;
    PipePause pause_;
};

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(DWORD which) : which_(which) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!win32::usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        for (;;) {
            const IoResult result = win32::write_handle(handle, data, size);
            if (result.failed || result.count > 0 || size == 0 || !is_pipe(handle)) {
                pause_.reset();
                return result;
            }
            // A full non-blocking pipe. A reader that has gone makes the
            // next write fail (ERROR_NO_DATA), which ends the wait.
            pause_.wait();
        }
    }

private:
    DWORD which_;
    PipePause pause_;
};

}  // namespace

ByteSource& standard_input() {
    static HandleSource source(STD_INPUT_HANDLE);
    return source;
}

ByteSink& standard_output() {
    static HandleSink sink(STD_OUTPUT_HANDLE);
    return sink;
}

ByteSink& standard_error() {
    static HandleSink sink(STD_ERROR_HANDLE);
    return sink;
}

}  // namespace velmor
