// The words every layer uses to speak of input and output: which standard
// stream, the operating system's error code, what one read or write call
// came to, the raw byte source and sink under the standard streams, the
// record of a stream's failure that the diagnostics sink turns into a
// message, and the face of the sink that a stream says it to. At the bottom of the include graph: the core, the
// platform layer and the pure functions all include this header, and it includes nothing of the program's.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmor {

// The three standard streams, to name one of them in a question about it.
enum class StandardStream { input, output, error };

// A failure reported by the operating system, as it travels from a platform
// layer up to the diagnostics sink. The portable core never interprets the
// code; it only carries it and asks the platform for the reason text.
struct OsError {
    // errno on POSIX, GetLastError() on Windows. 0 means the call neither
    // failed nor made progress (a write that accepted no bytes).
    int code = 0;
};

// The outcome of one read or write call: how many bytes moved, or why none
// could. A short count is not a failure. Never to be dropped unread: a
// failure nobody looks at is a silent one.
struct [[nodiscard]] IoResult {
    std::size_t count = 0;
    bool failed = false;
    OsError error{};

    static IoResult done(std::size_t n) { return {n, false, {}}; }
    static IoResult failure(OsError e) { return {0, true, e}; }
};

// A stream's failure on the operating system, described by the stream
// itself: the sink says "cannot <step> <name>: <why>", the name being the
// caller's.
struct StreamFailure {
    // What the stream was doing, as a verb: "write", "read back". Text with
    // static storage.
    std::string_view step;
    OsError why;
    // After a failed write that left part of a line in a file: why cutting
    // the file back to its last whole line failed too, if it did.
    std::optional<OsError> cut_back;
};

// Where a stream says its failure, at the call that met it: the diagnostics
// sink, behind the one call a stream needs. Given to each stream when it is
// made; the driver owns it and reads the outcome of the run from it.
class FailureReporter {
public:
    FailureReporter(const FailureReporter&) = delete;
    FailureReporter& operator=(const FailureReporter&) = delete;
    // Says "cannot <step> <name>: <why>" and remembers that a failure was said.
    virtual void report(const StreamFailure& failure, std::string_view name) = 0;

protected:
    FailureReporter() = default;
    ~FailureReporter() = default;
};

// Raw bytes in and out, no translation: the standard streams' platform
// halves, and the fakes of the tests.
class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;
    // One read call; 0 bytes is the end of input. Interrupted calls are
    // retried inside, and so are calls that would block: a read only fails
    // for good.
    virtual IoResult read(unsigned char* data, std::size_t size) = 0;
};

class ByteSink {
public:
    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    virtual ~ByteSink() = default;
    // One write call; it may take fewer bytes than offered. Interrupted calls
    // are retried inside, and calls that would block are waited out: a write
    // takes nothing only when the system accepts nothing for good.
    virtual IoResult write(const unsigned char* data, std::size_t size) = 0;
};

// Offers `size` bytes until all are taken, a call fails, or a call takes
// nothing. Returns the failure, if any.
inline IoResult write_all(ByteSink& sink, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const IoResult result = sink.write(data + done, size - done);
        if (result.failed) {
            return result;
        }
        if (result.count == 0) {
            return IoResult::failure(OsError{});
        }
        done += result.count < size - done ? result.count : size - done;
    }
    return IoResult::done(done);
}

}  // namespace velmor
