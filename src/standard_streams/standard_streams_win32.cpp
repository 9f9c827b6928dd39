// Standard input, output and error as the process's standard handles, looked
// up at each call. A handle that is missing (a process started without one)
// fails its calls: nothing stands in for it, so a failed write of standard
// output is seen and reported. An interrupted console read is never taken
// for the end of input.
#include <windows.h>

#include "standard_streams/read_outcome.hpp"
#include "standard_streams/standard_streams.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

ReadError read_error(DWORD error) {
    switch (error) {
    case NO_ERROR:
        return ReadError::none;
    case ERROR_OPERATION_ABORTED:
        return ReadError::aborted;
    case ERROR_BROKEN_PIPE:
        return ReadError::writer_gone;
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
            switch (read_outcome({.succeeded = succeeded, .count = got, .error = read_error(error)})) {
            case ReadOutcome::data:
                return IoResult::done(got);
            case ReadOutcome::end_of_input:
                return IoResult::done(0);
            case ReadOutcome::interrupted:
                // The console control handler is ending the process on
                // another thread; until it has, read on, so that the report
                // never starts. An interrupt the process ignores (a parent
                // can make it so) leaves the input going on, as it should.
                continue;
            case ReadOutcome::failure:
                return IoResult::failure(OsError{static_cast<int>(error)});
            }
        }
    }

private:
    DWORD which_;
};

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(DWORD which) : which_(which) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!win32::usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        return win32::write_handle(handle, data, size);
    }

private:
    DWORD which_;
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
