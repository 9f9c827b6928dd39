// The number file stream: the one read-write text stream on the number file.
// Writing stores each line with CR LF and hands a whole line to the
// operating system at its end; reading turns CR LF back into a line feed and
// stops at a 0x1A byte. The file only ever holds whole lines: when a write
// fails after part of a line reached the file, the file is cut back to the
// end of the last whole line. Failures never throw: the stream says its
// first operating-system failure itself, with the step that met it, to the
// reporter it was made with, and fails.
//
// What each operation does in each mode. "Failed" is the stream's one
// failure flag: set by an operating-system failure (the sync's aside) or a
// refused call, never cleared, and refusing every later store, rewind and
// read. A failing OsFile call is said under the step in brackets and fails
// the stream; only the first failure of the stream's life is said.
//
//   operation        mode     next     what reaches the OS
//   ---------------  -------  -------  --------------------------------------
//   open_unemptied   Closed   Idle     open [open]; failed: stays Closed,
//                                      failed; held by another program:
//                                      stays Closed, failed, nothing said,
//                                      returns in_use; a standard stream's
//                                      file (the open refused for it, or
//                                      is_same_file_as after it): failed,
//                                      nothing said, returns standard_stream
//                    others   same     nothing; failed
//   empty            Idle     Idle     empty [empty], size; failed: close
//                                      [close], Closed; a size other than 0:
//                                      close [close], Closed, failed, nothing
//                                      else said, returns not_emptied
//                    others   same     nothing; failed
//   store_line       failed   same     nothing
//                    Idle     Writing  (obtains the buffers) as Writing
//                    Writing  Writing  a write-out each time the buffer fills
//                                      in the line, then one of all pending,
//                                      the line end included
//                    others   same     nothing; failed
//   sync             Closed   Closed   nothing
//                    others   same     sync [write]; failed: said, but the
//                                      stream as it was, not failed
//   rewind           failed   same     nothing
//                    Closed   Closed   nothing
//                    others   Idle     seek_to_start [rewind]; failed: the
//                                      mode as it was
//   available with   failed   same     nothing: end of data
//   buffer used up   Idle     Reading  (obtains the buffers) as Reading
//                    Reading  Reading  read of one buffer, at most what is
//                                      left of the file's size [read back];
//                                      at the size, nothing: end of data; a
//                                      CR that ends it is held back for the
//                                      next piece; from a 0x1A on, nothing
//                                      until the rewind; failed: end of data
//                    others   same     nothing: end of data
//   consume          any      same     nothing
//   close            Closed   Closed   nothing; failed
//                    others   Closed   close [close]; failed: the handle
//                                      closed all the same
//   destroy          as close, but saying nothing and failing nothing
//   guard_lines      Idle,    same     guard(the end of the last whole
//                    Writing           line), unless guarded already
//                    others   same     nothing
//   end_guard        any      same     guard(nullptr) if guarded; close and
//                                      destroy do it first
//
// The number reader keeps its own end; the stream's end of data is not
// remembered (each call at the end asks the file again, unless failed).
//
// A write-out offers the bytes until all are taken [write]. When a call
// fails or takes nothing, the part of a line that already reached the file
// is cut off again (cut_back to the end of the last whole line; a failure of
// the cut is said with the write's), what was pending is dropped and the
// stream fails. Nothing is pending between two calls, so only store_line
// writes out.
//
// The file's size: a stream that emptied the file knows it, the bytes it has
// handed to the file since (less a part line cut off again). The read-back
// never reads past that size, whatever another program appends meanwhile. A
// stream opened without emptying knows no size and reads to the file's end.
//
// Another program's change: check_unchanged() asks the OsFile whether the
// file is still the one opened and holds that size (nothing, and none,
// for a stream that knows no size, is closed, or met an operating-system
// failure, which is reported instead); what follows from a change is the
// driver's to decide. The stream keeps a checksum of the bytes it hands to
// the file and one of the bytes it reads back: after a rewind, the look
// also reads the stored bytes the read-back left (after a 0x1A) and
// compares the two, and when the file's times moved since the look before
// the rewind (the one after the capture), it reads the stored bytes once
// more and compares again. A change undone before the look, or one within
// one tick of the clock that keeps the file's times, is not seen. A
// read-back that meets the end of the file before the size has found the
// file truncated: ended_early() says so, and the number reader reports no
// number whose digits end there (they are the start of a line cut off).
// The messages name the file by the name it was opened by, which must
// outlive the stream.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "io/first_error.hpp"
#include "io/io_types.hpp"
#include "number_file/checksum.hpp"
#include "number_file/os_file.hpp"

namespace velmor {

class NumberFile {
public:
    static constexpr std::size_t default_buffer_size = 4096;

    // Create: a closed stream, not failed, with no buffers. `buffer_size`
    // is how many bytes each of the two buffers holds (a parameter only for
    // tests), the output buffer's line end aside.
    // Its first operating-system failure is said to `reporter`, under the
    // name the file was opened by.
    NumberFile(std::unique_ptr<OsFile> file, FailureReporter& reporter, std::size_t buffer_size = default_buffer_size);
    NumberFile(const NumberFile&) = delete;
    NumberFile& operator=(const NumberFile&) = delete;
    // Destroy: closes a stream still open, saying nothing.
    ~NumberFile();

    // Open: creates or empties the file, in two steps for a caller that
    // looks at the file in between: open_unemptied() opens it with its
    // content untouched (Idle); empty() must then come before any output,
    // and on failure closes the file again.
    struct Opened {
        enum class Kind {
            opened,
            failed,  // said, but for a call on a stream open already
            // Locked by another program, a second run among them. Not an
            // operating-system failure, and not said: the driver refuses
            // the run in its own words.
            in_use,
            // A standard stream reads or writes the file (`stream`, the
            // first of input, output and error that does). Not said
            // either; the stream may be open or closed, and close() ends
            // it either way.
            standard_stream,
        };
        Kind kind = Kind::opened;
        StandardStream stream = StandardStream::input;
    };
    Opened open_unemptied(const char* name);
    enum class Emptied {
        emptied,
        failed,  // said, but for a call in a mode other than Idle
        // Bytes left in the file, the file system having answered success:
        // the stream is closed and stores nothing. Not said either.
        not_emptied,
    };
    Emptied empty();
    // What another program did to the file since it was emptied, as one
    // look tells (with the bytes read back compared, after a rewind).
    [[nodiscard]] FileChange check_unchanged();
    // Whether the read-back met the end of the file before the bytes this
    // stream stored there ended.
    bool ended_early() const { return ended_early_; }
    // Whether the open file is the one `stream` reads or writes.
    bool is_same_file_as(StandardStream stream) const {
        return mode_ != Mode::closed && file_->is_same_file_as(stream);
    }
    // While the lines are guarded (the whole capture), an interrupt that
    // ends the process cuts the file back to its last whole line first: an
    // entry longer than the buffer reaches the file in pieces, a write may
    // be cut short, and a line cut off would be read as an entry nobody
    // typed. Closing ends the guard too.
    void guard_lines();
    void end_guard();
    // Stores `text`, which holds no line feed, and a line end: the capture's
    // one call per entry.
    void store_line(std::string_view text);
    // After the capture's last write: waits until the stored bytes are on
    // the storage device. A failure is kept as a failed write but leaves the
    // stream as it was: the entries are in the file for any reader, and
    // only a crash of the machine could still lose them.
    void sync();
    void rewind();
    void close();

    // The characters buffered after translation, refilling when none are
    // left; empty at the end of data. End of data is not remembered: each
    // call at the end asks the file again. For scans a block at a time:
    // consume() takes characters from its front.
    std::span<const unsigned char> available() {
        if (in_pos_ == in_end_ && !refill()) {
            return {};
        }
        return {in_.get() + in_pos_, in_end_ - in_pos_};
    }
    void consume(std::size_t count) { in_pos_ += count; }

    // Whether the stream has failed: an operating-system failure met (but
    // for the sync's), or a call refused. Never cleared.
    bool failed() const { return failed_; }

private:
    enum class Mode { closed, idle, writing, reading };

    void obtain_buffers();
    // False when output is refused (the stream failed, or a mode other than Idle
    // and Writing); otherwise the stream is Writing.
    bool begin_output();
    // store_line's path for a line that fills the buffer on its way: its
    // text, then its line end.
    void store_text(std::string_view text);
    void end_line();
    bool append(const unsigned char* data, std::size_t size);
    // end_line's part after begin_output.
    void place_line_end();
    bool write_out();
    void fail_write_out(Reason why);
    // The lines written since the buffer was last emptied into the
    // checksum; the buffer empty again.
    void sum_written();
    // Fills the input buffer anew; false at the end of data.
    bool refill();
    std::size_t bytes_to_read(std::size_t wanted) const;
    std::size_t translate_piece(std::size_t n);
    // check_unchanged()'s reads after a rewind.
    FileChange read_rest();
    FileChange read_again();
    // The stream failed; says `why` under the step, if it is the first.
    void fail(std::string_view step, Reason why, std::optional<OsError> cut_back = std::nullopt);
    // The one close path: ends the guard, closes the handle if open, and
    // returns the failure of that close for the caller to say or not.
    [[nodiscard]] std::optional<OsError> close_handle();
    void close_saying();

    std::unique_ptr<OsFile> file_;
    std::size_t buffer_size_;
    Mode mode_ = Mode::closed;
    bool failed_ = false;
    std::string_view name_;  // as opened, for the messages

    std::unique_ptr<unsigned char[]> out_;
    std::unique_ptr<unsigned char[]> in_;
    std::size_t out_len_ = 0;  // bytes in out_, as they go to the file
    // Where the bytes not yet written start in out_: the lines before are in
    // the file, kept only for the checksum.
    std::size_t line_start_ = 0;
    std::size_t in_pos_ = 0;
    std::size_t in_end_ = 0;
    // Bytes handed to the file since it was emptied, and how many of them
    // end with the last whole line.
    std::uint64_t written_ = 0;
    std::atomic<std::uint64_t> whole_lines_{0};  // read by the interrupt of a guard
    bool guarded_ = false;                       // the OsFile's guard is in place
    // Whether written_ is the file's size (the stream emptied the file), and
    // the bytes read from its start since the last rewind, less those given
    // back.
    bool sized_ = false;
    std::uint64_t read_ = 0;
    bool ended_early_ = false;
    bool stopped_ = false;  // the read-back met a 0x1A
    bool cr_held_ = false;  // the last piece ended in a CR, not yet delivered
    // The checksums of the bytes handed to the file and of those read back
    // since the last rewind; whether a rewind came; the file's times at the
    // look before it.
    Checksum stored_sum_;
    Checksum read_sum_;
    bool read_back_ = false;
    FileTimes stored_times_;

    FirstError error_;
};

}  // namespace velmor
