// The number file stream: the one read-write text stream on the number file.
// Writing turns each line feed into CR LF and hands a whole line to the
// operating system at its end; reading turns CR LF back into a line feed and
// stops at a 0x1A byte. The file only ever holds whole lines: when a write
// fails after part of a line reached the file, the file is cut back to the
// end of the last whole line. Failures never throw: they set the stream's
// flags and keep the first operating-system error, with the step that met
// it, for the driver to report.
//
// What each operation does in each mode. "Flagged" is any of the three
// flags set; flags are never cleared, and only store_entry_text, end_line and
// rewind look at them. A failing OsFile call is kept for take_error() under
// the step in brackets; only the first failure of the stream's life is kept.
//
//   operation        mode     next     flag  what reaches the OS
//   ---------------  -------  -------  ----  ---------------------------------
//   open_unemptied   Closed   Idle     -     open [open];
//                                            failed: stays Closed, fail
//                    others   same     fail  nothing
//   empty            Idle     Idle     -     empty [empty];
//                                            failed: close, Closed, fail
//                    others   same     fail  nothing
//   open             Closed: open_unemptied, then empty if that succeeded;
//                    others   same     fail  nothing
//   store_entry_text flagged  same     fail  nothing
//                    Idle     Writing  -     (obtains the buffers) as Writing
//                    Writing  Writing  -     a write-out each time the
//                                            buffer fills
//                    others   same     fail  nothing
//   end_line         flagged  same     bad   nothing
//                    Idle     Writing  -     (obtains the buffers) as Writing
//                    Writing  Writing  -     a write-out of all pending, the
//                                            line end included
//                    others   same     bad   nothing
//   rewind           flagged  same     fail  nothing
//                    Closed   Closed   -     nothing
//                    Writing  Idle     -     a write-out of what is pending
//                                            (after end_line: nothing), then
//                                            seek_to_start [rewind]
//                    Idle,    Idle     -     seek_to_start [rewind]
//                    Reading,
//                    Error
//                    a failed seek leaves the mode as it was; no flag
//   peek with its    Idle     Reading  -     (obtains the buffers) as Reading
//   buffer used up   Reading  Reading  -     read of one buffer [read back];
//                                            after a CR that ends it, a
//                                            one-byte read and give_back;
//                                            from a 0x1A on, give_back;
//                                            failed: end of data
//                    others   same     -     nothing: end of data
//   take             any      same     -     nothing
//   close            Writing  Closed   -     a write-out of what is pending,
//                                            then close [close]
//                    Idle,    Closed   -     close [close]
//                    Reading,
//                    Error
//                    Closed   Closed   fail  nothing
//                    a failed write-out or close sets fail; the handle is
//                    closed all the same
//   destroy          as close, but setting no flag
//   set_eof,         any      same     that  nothing (the number reader's)
//   set_fail
//
// A write-out translates LF to CR LF and offers the bytes until all are
// taken [write]. When a call fails or takes nothing, the part of a line that
// already reached the file is cut off again (cut_back to the end of the last
// whole line; a failure of the cut is kept with the write's), what was
// pending is dropped and the stream goes to Error. The write-out sets no
// flag itself: store_entry_text and close then set fail, end_line bad, and a
// rewind none (it stops in Error, without the seek).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "first_error.hpp"
#include "number_file/os_file.hpp"
#include "os_error.hpp"

namespace velmor {

class NumberFile {
public:
    enum class Mode { closed, idle, writing, reading, error };

    static constexpr int end_of_data = -1;
    static constexpr std::size_t default_buffer_size = 4096;

    // The step of the stream that met an operating-system failure.
    enum class Step { open, empty, write, read_back, rewind, close };
    struct Failure {
        Step step;
        OsError why;
        // After a failed write that left part of a line in the file: why
        // cutting the file back to its last whole line failed too, if it did.
        std::optional<OsError> cut_back;
    };

    // Create: a closed stream with no flags and no buffers. `buffer_size`
    // is how many characters each of the two buffers holds (a parameter only
    // for tests); the output buffer keeps its characters as they are stored,
    // so it takes up to twice as many bytes.
    explicit NumberFile(std::unique_ptr<OsFile> file,
                        std::size_t buffer_size = default_buffer_size);
    NumberFile(const NumberFile&) = delete;
    NumberFile& operator=(const NumberFile&) = delete;
    // Destroy: writes out and closes a stream still open, setting no flag.
    ~NumberFile();

    // Open: creates or empties the file. The two steps one by one, for a
    // caller that looks at the file in between: open_unemptied() opens it
    // with its content untouched (Idle); empty() must then come before any
    // output, and on failure closes the file again.
    void open(const char* name);
    void open_unemptied(const char* name);
    void empty();
    // Whether the open file is the one `stream` reads or writes.
    bool is_same_file_as(StandardStream stream) const {
        return mode_ != Mode::closed && file_->is_same_file_as(stream);
    }
    void store_entry_text(std::string_view text);
    void end_line();
    void rewind();
    void close();

    // The next character after translation, without taking it, or
    // end_of_data. End of data is not remembered: each call at the end asks
    // the file again.
    int peek() {
        if (in_pos_ < in_end_) {
            return in_[in_pos_];
        }
        return refill_and_peek();
    }
    // Takes the character that the last peek() returned (precondition: it was
    // not end_of_data).
    void take() { ++in_pos_; }

    // The characters buffered after translation, refilling when none are
    // left; empty at the end of data (not remembered, as for peek()). For
    // scans a block at a time: consume() takes characters from its front.
    std::span<const unsigned char> available() {
        if (in_pos_ == in_end_ && refill_and_peek() == end_of_data) {
            return {};
        }
        return {in_.get() + in_pos_, in_end_ - in_pos_};
    }
    void consume(std::size_t count) { in_pos_ += count; }

    bool any_flag() const { return eof_ || fail_ || bad_; }
    // The number reader's: the end of data sets eof (and fail when no number
    // was found there), a read from a flagged stream fail.
    void set_eof() { eof_ = true; }
    void set_fail() { fail_ = true; }
    // The single flags and the mode, read only by the tests: the program
    // itself asks any_flag() and take_error().
    bool eof() const { return eof_; }
    bool fail() const { return fail_; }
    bool bad() const { return bad_; }
    Mode mode() const { return mode_; }

    // The first operating-system failure of the stream's life, handed out
    // once; later failures are consequences of the first and are not
    // repeated.
    std::optional<Failure> take_error() { return error_.take(); }

private:
    void obtain_buffers();
    // The start that store_entry_text and end_line share: false when output
    // is refused (a flag set, or a mode other than Idle and Writing), each
    // then setting its own flag; otherwise the stream is Writing.
    bool begin_output();
    bool append(const unsigned char* data, std::size_t size);
    bool write_out();
    void fail_write_out(OsError why);
    int refill_and_peek();
    std::size_t translate_piece(std::size_t n, bool& stopped);
    void remember(Step step, OsError why, std::optional<OsError> cut_back = std::nullopt);
    void close_handle_quietly();

    std::unique_ptr<OsFile> file_;
    std::size_t buffer_size_;
    Mode mode_ = Mode::closed;
    bool eof_ = false;
    bool fail_ = false;
    bool bad_ = false;

    std::unique_ptr<unsigned char[]> out_;
    std::unique_ptr<unsigned char[]> in_;
    std::size_t out_len_ = 0;    // bytes in out_, as they go to the file
    std::size_t out_chars_ = 0;  // characters they were offered as
    std::size_t in_pos_ = 0;
    std::size_t in_end_ = 0;
    // Bytes handed to the file since it was emptied, and how many of them
    // end with the last whole line.
    std::uint64_t written_ = 0;
    std::uint64_t whole_lines_ = 0;

    FirstError<Failure> error_;
};

}  // namespace velmor
