// The words every layer uses to speak of input and output: which standard
// stream, the operating system's error code and why a step failed, what one
// read or write call came to, the one loop that writes all of a block, the
// raw byte source and sink under the standard streams, the record of a
// stream's failure that the diagnostics sink turns into a message, and the
// face of the sink that a stream says it to. At the bottom of the include
// graph: the core, the platform layer and the pure functions all include
// this header, and it includes nothing of the program's.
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
    int code = 0;  // errno on POSIX, GetLastError() on Windows
};

// Why a step failed: a failure the operating system reported, or a write
// that the system took no byte of, for good, without naming a reason
// (gnulib's full-write calls that ENOSPC; the message says what happened).
struct Reason {
    enum class Kind { system, took_nothing };
    Kind kind = Kind::system;
    OsError error{};  // the system's, for Kind::system

    explicit Reason(OsError e) : error(e) {}
    static Reason took_nothing() {
        Reason reason{OsError{}};
        reason.kind = Kind::took_nothing;
        return reason;
    }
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
    Reason why;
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

// What offering bytes until all are taken came to: how many were taken,
// also when it stopped short, and why it stopped short, if it did.
struct [[nodiscard]] WriteAllResult {
    std::size_t count = 0;
    std::optional<Reason> stopped;
};

// The one write-all loop: offers `size` bytes to `write` (one call, as
// ByteSink::write) until all are taken, a call fails, or a call takes
// nothing, which would take nothing for ever.
template <typename Write>
WriteAllResult write_all_through(Write&& write, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const IoResult result = write(data + done, size - done);
        if (result.failed) {
            return {done, Reason{result.error}};
        }
        if (result.count == 0) {
            return {done, Reason::took_nothing()};
        }
        done += result.count < size - done ? result.count : size - done;
    }
    return {done, std::nullopt};
}

inline WriteAllResult write_all(ByteSink& sink, const unsigned char* data, std::size_t size) {
    return write_all_through([&sink](const unsigned char* p, std::size_t n) { return sink.write(p, n); }, data, size);
}

}  // namespace velmor
