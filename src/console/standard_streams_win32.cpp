// Standard input, output and error as the process's standard handles, looked
// up at each call. A handle that is missing (a process started without one)
// fails its calls: nothing stands in for it, so a failed write of standard
// output is seen and reported.
#include <windows.h>

#include <algorithm>

#include "console/standard_streams.hpp"

namespace velmor {

namespace {

DWORD call_size(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

class HandleSource final : public ByteSource {
public:
    explicit HandleSource(DWORD which) : which_(which) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        DWORD got = 0;
        if (!ReadFile(handle, data, call_size(size), &got, nullptr)) {
            const DWORD error = GetLastError();
            // A pipe whose writer has closed it reports this instead of a
            // read of 0 bytes; it is the end of the input, not a fault.
            if (error == ERROR_BROKEN_PIPE) {
                return IoResult::done(0);
            }
            return IoResult::failure(OsError{static_cast<int>(error)});
        }
        return IoResult::done(got);
    }

private:
    DWORD which_;
};

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(DWORD which) : which_(which) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        DWORD written = 0;
        if (!WriteFile(handle, data, call_size(size), &written, nullptr)) {
            return IoResult::failure(OsError{static_cast<int>(GetLastError())});
        }
        return IoResult::done(written);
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
