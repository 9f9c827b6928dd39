// The number file stream's state machine: modes, flags, the write-out loop
// with its CR LF translation, and the read-back translation that undoes it.
// Every decision about the file's bytes is made here; the OsFile below only
// moves them.
#include "number_file/number_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmor {

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_byte = 0x1A;

// The write-out translates into this much stack at a time. Twice the default
// buffer, so that a full buffer of line feeds still leaves in one call.
constexpr std::size_t scratch_size = 2 * NumberFile::default_buffer_size;

}  // namespace

NumberFile::NumberFile(std::unique_ptr<OsFile> file, std::size_t buffer_size)
    : file_(std::move(file)), buffer_size_(std::max<std::size_t>(buffer_size, 1)) {}

NumberFile::~NumberFile() {
    if (mode_ == Mode::writing) {
        write_out();
    }
    close_handle_quietly();
}

void NumberFile::close_handle_quietly() {
    if (mode_ != Mode::closed) {
        if (auto error = file_->close()) {
            remember(Step::close, *error);
        }
        mode_ = Mode::closed;
    }
    in_pos_ = in_end_ = 0;
}

void NumberFile::remember(Step step, OsError why, std::optional<OsError> cut_back) {
    error_.keep(Failure{step, why, cut_back});
}

std::optional<NumberFile::Failure> NumberFile::take_error() { return error_.take(); }

void NumberFile::open(const char* name) {
    // A stream already open fails the open and keeps its file untouched;
    // emptying it would be the only thing this open ever did to it.
    const bool was_closed = mode_ == Mode::closed;
    open_unemptied(name);
    if (was_closed && mode_ == Mode::idle) {
        empty();
    }
}

void NumberFile::open_unemptied(const char* name) {
    if (mode_ != Mode::closed) {
        fail_ = true;
        return;
    }
    if (auto error = file_->open(name)) {
        remember(Step::open, *error);
        fail_ = true;
        return;
    }
    mode_ = Mode::idle;
    out_len_ = 0;
    in_pos_ = in_end_ = 0;
}

void NumberFile::empty() {
    if (mode_ != Mode::idle) {
        fail_ = true;
        return;
    }
    if (auto error = file_->empty()) {
        remember(Step::empty, *error);
        close_handle_quietly();
        fail_ = true;
        return;
    }
    written_ = whole_lines_ = 0;
}

// Both buffers come together, once per stream. Memory exhaustion here is not
// swallowed: refusing output would lose entries without a word, so the
// allocation failure travels up to the driver's abnormal end.
void NumberFile::obtain_buffers() {
    if (!out_) {
        out_.reset(new unsigned char[buffer_size_]);
        in_.reset(new unsigned char[buffer_size_]);
    }
}

bool NumberFile::append(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t room = buffer_size_ - out_len_;
        const std::size_t n = std::min(room, size);
        std::memcpy(out_.get() + out_len_, data, n);
        out_len_ += n;
        data += n;
        size -= n;
        if (out_len_ == buffer_size_ && !write_out()) {
            return false;
        }
    }
    return true;
}

// A line that reached the file only in part would be read back as an entry
// nobody typed (the 2 of a cut-off 2915): it is cut off again.
void NumberFile::fail_write_out(OsError why) {
    std::optional<OsError> cut_back;
    if (written_ != whole_lines_) {
        cut_back = file_->cut_back(whole_lines_);
        written_ = whole_lines_;
    }
    remember(Step::write, why, cut_back);
    out_len_ = 0;
    mode_ = Mode::error;
}

bool NumberFile::write_out() {
    unsigned char scratch[scratch_size];
    std::size_t done = 0;
    while (done < out_len_) {
        // Translate as much as the scratch block holds.
        std::size_t used = 0;
        while (done < out_len_ && used + 2 <= scratch_size) {
            const unsigned char byte = out_[done++];
            if (byte == line_feed) {
                scratch[used++] = carriage_return;
            }
            scratch[used++] = byte;
        }
        // Offer it until every byte is taken; a call that takes nothing is a
        // failure even when the system names no reason.
        std::size_t offered = 0;
        while (offered < used) {
            const IoResult result = file_->write(scratch + offered, used - offered);
            if (result.failed || result.count == 0) {
                fail_write_out(result.failed ? result.error : OsError{});
                return false;
            }
            const std::size_t taken = std::min(result.count, used - offered);
            offered += taken;
            written_ += taken;
        }
    }
    out_len_ = 0;
    return true;
}

bool NumberFile::begin_output() {
    if (any_flag()) {
        return false;
    }
    if (mode_ == Mode::idle) {
        obtain_buffers();
        mode_ = Mode::writing;
    }
    return mode_ == Mode::writing;
}

void NumberFile::store_entry_text(std::string_view text) {
    if (!begin_output() || !append(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
        fail_ = true;
    }
}

void NumberFile::end_line() {
    if (!begin_output() || !append(&line_feed, 1) || !write_out()) {
        bad_ = true;
        return;
    }
    whole_lines_ = written_;
}

void NumberFile::rewind() {
    if (any_flag()) {
        fail_ = true;
        return;
    }
    if (mode_ == Mode::closed) {
        return;
    }
    if (mode_ == Mode::writing && !write_out()) {
        return;
    }
    // A failed seek is kept for the driver to report: otherwise an empty
    // report would pass for the report of an empty file.
    if (auto error = file_->seek_to_start()) {
        remember(Step::rewind, *error);
        return;
    }
    in_pos_ = in_end_ = 0;
    mode_ = Mode::idle;
}

int NumberFile::refill_and_peek() {
    if (mode_ == Mode::idle) {
        obtain_buffers();
        mode_ = Mode::reading;
    }
    if (mode_ != Mode::reading) {
        return end_of_data;
    }
    in_pos_ = in_end_ = 0;
    // A piece that is nothing but a CR whose LF follows translates to
    // nothing, though data follows: read on, so that where the pieces end
    // never changes what is delivered. Only a 0x1A ends the data early.
    bool stopped = false;
    while (in_end_ == 0 && !stopped) {
        const IoResult result = file_->read(in_.get(), buffer_size_);
        if (result.failed) {
            remember(Step::read_back, result.error);
            return end_of_data;
        }
        const std::size_t n = std::min(result.count, buffer_size_);
        if (n == 0) {
            return end_of_data;
        }
        in_end_ = translate_piece(n, stopped);
    }
    return in_end_ == 0 ? end_of_data : in_[0];
}

std::size_t NumberFile::translate_piece(std::size_t n, bool& stopped) {
    // 0x1A ends the data: keep the file position on it, so that every later
    // refill starts with it again and yields nothing.
    if (const void* stop = std::memchr(in_.get(), end_of_data_byte, n)) {
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - in_.get());
        file_->give_back(n - at);
        n = at;
        stopped = true;
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char byte = in_[i];
        if (byte == carriage_return) {
            if (i + 1 < n) {
                if (in_[i + 1] == line_feed) {
                    continue;
                }
            } else {
                // A CR that ends the piece: look one byte ahead and give it
                // back, so that a CR LF pair split across pieces is still one
                // line feed.
                unsigned char next = 0;
                const IoResult ahead = file_->read(&next, 1);
                if (!ahead.failed && ahead.count == 1) {
                    file_->give_back(1);
                    if (next == line_feed) {
                        continue;
                    }
                }
            }
        }
        in_[kept++] = byte;
    }
    return kept;
}

void NumberFile::close() {
    const bool was_open = mode_ != Mode::closed;
    bool failed = !was_open;
    if (mode_ == Mode::writing && !write_out()) {
        failed = true;
    }
    in_pos_ = in_end_ = 0;
    if (was_open) {
        if (auto error = file_->close()) {
            remember(Step::close, *error);
            failed = true;
        }
    }
    mode_ = Mode::closed;
    if (failed) {
        fail_ = true;
    }
}

}  // namespace velmor
