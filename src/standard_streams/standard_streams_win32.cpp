// Standard input, output and error as the process's standard handles, looked
// up at each call. A handle that is missing (a process started without one)
// fails its calls: nothing stands in for it, so a failed write of standard
// output is seen and reported. An interrupted console read is never taken
// for the end of input.
//
// A console is read in UTF-16 (ReadConsoleW) and converted to its input
// code page, so that the stored bytes are the characters typed: ReadFile
// on a console at code page 65001 (and at some DBCS pages in newer
// consoles) gives a NUL byte for every character past ASCII on many
// Windows versions. The console's line editing, echo and Ctrl+C are the
// same for both calls. Ctrl+Z comes as the character 0x1A instead of
// ReadFile's end of input at the start of a line; the text layer ends the
// input at that byte wherever it stands, so a line that starts with Ctrl+Z
// ends it as before, and a Ctrl+Z later in a line too. A character that
// the code page lacks is stored as the page's stand-in ('?'), never as the
// system's best fit, which would make digits of fullwidth and superscript
// digits and an 8 of infinity.
//
// A pipe may come in PIPE_NOWAIT mode (MSYS2, Git Bash and Cygwin hand such
// pipes to native programs): a read of an empty one fails with
// ERROR_NO_DATA, a write to a full one succeeds with no bytes. Both mean
// "not yet", and are waited out until the other end acts or closes. Such a
// pipe takes a write whole or not at all, so once full it is written in
// pieces no larger than its buffer. The mode is never changed: the pipe is
// shared with other processes, which rely on it.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32_support.hpp"
#include "standard_streams/standard_streams.hpp"
#include "standard_streams/windows/console_text.hpp"
#include "standard_streams/windows/read_outcome.hpp"

namespace velmor {

namespace {

bool is_pipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

// The pause before the next try on a non-blocking pipe. Such a pipe cannot
// be waited on (its handle is never signalled for data or room), so it is
// tried again after a pause that doubles from 1 ms up to 50 ms while
// nothing moves: a quick answer to a writer that is only a little late, and
// no spinning behind one that waits for a person.
class PipePause {
public:
    void wait() {
        Sleep(pause_ms_);
        pause_ms_ = std::min(pause_ms_ * 2, longest_ms);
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
        if (pending_at_ < pending_.size()) {
            return deliver(data, size);
        }
        const HANDLE handle = GetStdHandle(which_);
        if (!win32::usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        DWORD mode = 0;
        const bool console = GetConsoleMode(handle, &mode) != FALSE;
        for (;;) {
            DWORD got = 0;
            // A console read cut short by Ctrl+C succeeds with no bytes and
            // says so only in the last error.
            SetLastError(NO_ERROR);
            const bool succeeded = console ? read_console(handle, size, got)
                                           : ReadFile(handle, data, win32::call_size(size), &got, nullptr) != FALSE;
            const DWORD error = GetLastError();
            switch (read_outcome({.succeeded = succeeded, .count = got, .error = read_error(handle, error)})) {
            case ReadOutcome::data:
                pause_.reset();
                if (!console) {
                    return IoResult::done(got);
                }
                if (const auto failed = convert(held_ + got)) {
                    return IoResult::failure(*failed);
                }
                if (pending_.empty()) {
                    continue;  // only the first half of a pair so far
                }
                return deliver(data, size);
            case ReadOutcome::end_of_input:
                if (held_ > 0) {
                    // A first half that never got its second: converted
                    // alone (to the code page's stand-in), never dropped.
                    if (const auto failed = convert(held_, false)) {
                        return IoResult::failure(*failed);
                    }
                    return deliver(data, size);
                }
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
    // At most as many UTF-16 units as ReadFile was asked for bytes, so that
    // the console's line editing takes as long a line as before.
    static constexpr std::size_t console_piece = 4096;

    // One ReadConsoleW call, after the unit held back from the last one.
    bool read_console(HANDLE handle, std::size_t size, DWORD& got) {
        const auto request = static_cast<DWORD>(std::min(size, console_piece));
        return ReadConsoleW(handle, units_ + held_, request, &got, nullptr) != FALSE;
    }

    // The first `count` units, in the console's input code page, become
    // the bytes to deliver; a first half of a pair at the end waits for
    // its second, unless `hold_back` is false.
    [[nodiscard]] std::optional<OsError> convert(std::size_t count, bool hold_back = true) {
        const std::size_t whole =
            hold_back ? whole_units(std::u16string_view(reinterpret_cast<const char16_t*>(units_), count)) : count;
        pending_.clear();
        pending_at_ = 0;
        if (whole > 0) {
            UINT code_page = GetConsoleCP();
            if (code_page == 0) {
                code_page = CP_OEMCP;
            }
            // Exact: a character the page lacks is stored as its stand-in,
            // never as a lookalike that may be a digit or a separator.
            if (!win32::to_code_page(std::wstring_view(units_, whole), code_page, win32::Fit::exact, pending_)) {
                return win32::last_error();
            }
        }
        held_ = count - whole;
        if (held_ > 0) {
            units_[0] = units_[whole];
        }
        return std::nullopt;
    }

    IoResult deliver(unsigned char* data, std::size_t size) {
        const std::size_t n = std::min(size, pending_.size() - pending_at_);
        std::memcpy(data, pending_.data() + pending_at_, n);
        pending_at_ += n;
        return IoResult::done(n);
    }

    DWORD which_;
    PipePause pause_;
    // Console input: the units of the last read, the one held back at the
    // front, and the converted bytes not yet delivered.
    wchar_t units_[console_piece + 1] = {};
    std::size_t held_ = 0;
    std::string pending_;
    std::size_t pending_at_ = 0;
};

// The most that one write can ever put into a pipe: the buffer on the side
// its writes go to, the server end's outbound one or, from the client end,
// the server's inbound one. A pipe that says nothing, or has no buffer,
// still takes a single byte into a read that waits on it.
std::size_t pipe_room(HANDLE pipe) {
    DWORD flags = 0;
    DWORD outbound = 0;
    DWORD inbound = 0;
    if (!GetNamedPipeInfo(pipe, &flags, &outbound, &inbound, nullptr)) {
        return 1;
    }
    const DWORD room = (flags & PIPE_SERVER_END) != 0 ? outbound : inbound;
    return room > 0 ? room : 1;
}

class HandleSink final : public ByteSink {
public:
    explicit HandleSink(DWORD which) : which_(which) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        const HANDLE handle = GetStdHandle(which_);
        if (!win32::usable(handle)) {
            return IoResult::failure(OsError{ERROR_INVALID_HANDLE});
        }
        for (;;) {
            const std::size_t offered = handle == bounded_ ? (std::min)(size, bound_) : size;
            const IoResult result = win32::write_handle(handle, data, offered);
            if (result.failed || result.count > 0 || size == 0 || !is_pipe(handle)) {
                pause_.reset();
                return result;
            }
            // A full non-blocking pipe, which takes all of a write or none:
            // one larger than its whole buffer would never be taken, so from
            // now on it is offered no more than that, and the rest comes as a
            // short count. A reader that has gone makes the next write fail
            // (ERROR_NO_DATA), which ends the wait.
            bounded_ = handle;
            bound_ = pipe_room(handle);
            pause_.wait();
        }
    }

private:
    DWORD which_;
    PipePause pause_;
    // The pipe whose writes are bounded, once it has been full, and the bound.
    HANDLE bounded_ = nullptr;
    std::size_t bound_ = 0;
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
