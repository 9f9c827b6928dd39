// The number file stream's state machine: modes, flags, the write-out loop
// of CR LF lines, and the read-back translation that undoes the CR LF.
// Every decision about the file's bytes is made here; the OsFile below only
// moves them.
#include "number_file/number_file.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "number_file/read_back_text.hpp"

namespace velmor {

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_byte = 0x1A;

}  // namespace

NumberFile::NumberFile(std::unique_ptr<OsFile> file, FailureReporter& reporter, std::size_t buffer_size)
    : file_(std::move(file)), buffer_size_(std::max<std::size_t>(buffer_size, 1)), error_(reporter) {}

// Nothing waits in the output buffer between two calls: store_line hands
// every line to the file, or drops it with the failure. So neither the
// close nor the rewind has anything left to write out.
// No message from a destructor: a failure of this close, on an abnormal
// end, goes unsaid.
NumberFile::~NumberFile() { static_cast<void>(close_handle()); }

void NumberFile::guard_lines() {
    if ((mode_ == Mode::idle || mode_ == Mode::writing) && !guarded_) {
        file_->guard(&whole_lines_);
        guarded_ = true;
    }
}

void NumberFile::end_guard() {
    if (guarded_) {
        file_->guard(nullptr);
        guarded_ = false;
    }
}

std::optional<OsError> NumberFile::close_handle() {
    end_guard();
    in_pos_ = in_end_ = 0;
    if (mode_ == Mode::closed) {
        return std::nullopt;
    }
    mode_ = Mode::closed;
    return file_->close();
}

void NumberFile::close_saying() {
    if (auto error = close_handle()) {
        fail("close", Reason{*error});
    }
}

void NumberFile::fail(std::string_view step, Reason why, std::optional<OsError> cut_back) {
    failed_ = true;
    error_.say(StreamFailure{step, why, cut_back}, name_);
}

// The look after the capture keeps the file's times; the look after the
// read-back compares the bytes read with the bytes stored, and reads the
// stored bytes once more only when the times moved since (someone wrote
// after the read-back, over bytes it had already read: tee velmor.txt on
// the report), so that an unchanged file costs no second read.
FileChange NumberFile::check_unchanged() {
    if (mode_ == Mode::closed || !sized_ || failed_) {
        return FileChange::none;
    }
    FileTimes times = stored_times_;
    const FileChange change = file_->changed_since_stored(written_, times);
    if (change != FileChange::none && change != FileChange::appended) {
        return change;
    }
    if (!read_back_) {
        stored_times_ = times;
        return change;
    }
    FileChange found = read_rest();
    if (found == FileChange::none && times != stored_times_) {
        found = read_again();
    }
    return found != FileChange::none ? found : change;
}

// The stored bytes the read-back has not reached (it stopped at a 0x1A, or
// the report ended early), into its checksum, which is then compared.
FileChange NumberFile::read_rest() {
    obtain_buffers();
    in_pos_ = in_end_ = 0;
    while (read_ < written_ && !failed_) {
        const std::size_t ask = bytes_to_read(buffer_size_);
        const IoResult result = file_->read(in_.get(), ask);
        if (result.failed) {
            fail("read back", Reason{result.error});
            return FileChange::none;
        }
        const std::size_t n = std::min(result.count, ask);
        if (n == 0) {
            return FileChange::truncated;
        }
        read_sum_.add(in_.get(), n);
        read_ += n;
    }
    return read_sum_.value() == stored_sum_.value() ? FileChange::none : FileChange::overwritten;
}

FileChange NumberFile::read_again() {
    if (auto error = file_->seek_to_start()) {
        fail("read back", Reason{*error});
        return FileChange::none;
    }
    read_ = 0;
    read_sum_ = Checksum{};
    return read_rest();
}

NumberFile::Opened NumberFile::open_unemptied(const char* name) {
    if (mode_ != Mode::closed) {
        failed_ = true;
        return {Opened::Kind::failed};
    }
    name_ = name;
    if (auto error = file_->open(name)) {
        failed_ = true;
        switch (error->kind) {
        case OpenError::Kind::in_use:
            return {Opened::Kind::in_use};
        case OpenError::Kind::standard_stream:
            return {Opened::Kind::standard_stream, error->stream};
        case OpenError::Kind::failed:
            break;
        }
        fail("open", Reason{error->why});
        return {Opened::Kind::failed};
    }
    mode_ = Mode::idle;
    out_len_ = line_start_ = 0;
    in_pos_ = in_end_ = 0;
    sized_ = false;
    read_ = 0;
    ended_early_ = false;
    stopped_ = false;
    cr_held_ = false;
    read_back_ = false;
    // The file a standard stream reads or writes, where the open itself
    // could not tell.
    constexpr StandardStream streams[] = {StandardStream::input, StandardStream::output, StandardStream::error};
    const auto* const found = std::find_if(std::begin(streams), std::end(streams),
                                           [this](StandardStream stream) { return file_->is_same_file_as(stream); });
    if (found != std::end(streams)) {
        failed_ = true;
        return {Opened::Kind::standard_stream, *found};
    }
    return {Opened::Kind::opened};
}

NumberFile::Emptied NumberFile::empty() {
    if (mode_ != Mode::idle) {
        failed_ = true;
        return Emptied::failed;
    }
    if (auto error = file_->empty()) {
        fail("empty", Reason{*error});
        close_saying();
        return Emptied::failed;
    }
    // A file system may answer success and keep the bytes (FAT through
    // FUSE): the entries would follow the old content, and the first look
    // would blame another program.
    if (const auto size = file_->size(); size && *size != 0) {
        failed_ = true;
        close_saying();
        return Emptied::not_emptied;
    }
    written_ = 0;
    stored_sum_ = Checksum{};
    whole_lines_.store(0, std::memory_order_release);
    sized_ = true;
    return Emptied::emptied;
}

// Both buffers come together, once per stream. Memory exhaustion here is not
// swallowed: refusing output would lose entries without a word, so the
// allocation failure travels up to the driver's abnormal end.
void NumberFile::obtain_buffers() {
    if (!out_) {
        // Room for the line end after the most text that waits for it.
        out_.reset(new unsigned char[buffer_size_ + 1]);
        // Room for a CR held back from the piece before, in front.
        in_.reset(new unsigned char[buffer_size_ + 1]);
    }
}

bool NumberFile::append(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(buffer_size_ - out_len_, size);
        std::memcpy(out_.get() + out_len_, data, n);
        out_len_ += n;
        data += n;
        size -= n;
        if (out_len_ == buffer_size_) {
            if (!write_out()) {
                return false;
            }
        }
    }
    return true;
}

// A line that reached the file only in part would be read back as an entry
// nobody typed (the 2 of a cut-off 2915): it is cut off again.
void NumberFile::fail_write_out(Reason why) {
    std::optional<OsError> cut_back;
    const std::uint64_t whole = whole_lines_.load(std::memory_order_relaxed);
    if (written_ != whole) {
        cut_back = file_->cut_back(whole);
        written_ = whole;
    }
    fail("write", why, cut_back);
    out_len_ = line_start_ = 0;
}

// The lines written stay in the buffer until it has no room for the next
// one, and go into the checksum together: a call per line was most of the
// checksum's cost on short entries (callgrind; figures in bench/README.md).
void NumberFile::sum_written() {
    stored_sum_.add(out_.get(), line_start_);
    out_len_ = line_start_ = 0;
}

bool NumberFile::write_out() {
    OsFile& file = *file_;
    const WriteAllResult result =
        write_all_through([&file](const unsigned char* data, std::size_t size) { return file.write(data, size); },
                          out_.get() + line_start_, out_len_ - line_start_);
    written_ += result.count;
    if (result.stopped) {
        fail_write_out(*result.stopped);
        return false;
    }
    line_start_ = out_len_;
    if (out_len_ >= buffer_size_) {
        sum_written();
    }
    return true;
}

bool NumberFile::begin_output() {
    if (failed_) {
        return false;
    }
    if (mode_ == Mode::idle) {
        obtain_buffers();
        mode_ = Mode::writing;
    }
    return mode_ == Mode::writing;
}

void NumberFile::store_text(std::string_view text) {
    if (!begin_output() || !append(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
        failed_ = true;
    }
}

void NumberFile::end_line() {
    if (!begin_output()) {
        failed_ = true;
        return;
    }
    place_line_end();
}

void NumberFile::place_line_end() {
    // At most buffer_size_ - 1 bytes of text wait, so CR LF always fits, and
    // whether the line end is the 4096th character or not, everything
    // pending leaves in this one write-out.
    out_[out_len_++] = carriage_return;
    out_[out_len_++] = line_feed;
    if (!write_out()) {
        failed_ = true;
        return;
    }
    whole_lines_.store(written_, std::memory_order_release);
}

// The capture's one call per entry. A text that leaves room for its line end
// goes in one copy, as it would fill no buffer on the way (figures in
// bench/README.md).
void NumberFile::store_line(std::string_view text) {
    if (mode_ == Mode::writing && !failed_) {
        if (text.size() >= buffer_size_ - out_len_) {
            // A line that fills the buffer on its way starts at its front,
            // so that its pieces are whole buffers.
            sum_written();
        }
        if (text.size() < buffer_size_ - out_len_) {
            if (!text.empty()) {
                std::memcpy(out_.get() + out_len_, text.data(), text.size());
            }
            out_len_ += text.size();
            place_line_end();
            return;
        }
    }
    store_text(text);
    end_line();
}

void NumberFile::rewind() {
    if (failed_) {
        return;
    }
    if (mode_ == Mode::closed) {
        return;
    }
    // A failed seek is said: otherwise an empty report would pass for the
    // report of an empty file.
    if (auto error = file_->seek_to_start()) {
        fail("rewind", Reason{*error});
        return;
    }
    if (mode_ == Mode::writing) {
        sum_written();
    }
    in_pos_ = in_end_ = 0;
    read_ = 0;
    ended_early_ = false;
    stopped_ = false;
    cr_held_ = false;
    read_back_ = true;
    read_sum_ = Checksum{};
    mode_ = Mode::idle;
}

void NumberFile::sync() {
    if (mode_ == Mode::closed) {
        return;
    }
    if (mode_ == Mode::writing) {
        sum_written();
    }
    // A failed sync is a failed write of what was stored, to be said; but
    // the bytes are in the file as far as any reader can tell, so the
    // stream stays usable and the looks for a change go on.
    if (auto error = file_->sync()) {
        error_.say(StreamFailure{"write", Reason{*error}, std::nullopt}, name_);
    }
}

// The file may grow while it is read back: another program appends to it
// (the shell's tee -a velmor.txt on the report, a second name of the file on
// another mount that the same-file check cannot see). A read-back that
// followed it would read its own report lines, each making more, until the
// disk is full; so it stops where this run's own bytes end.
std::size_t NumberFile::bytes_to_read(std::size_t wanted) const {
    if (!sized_) {
        return wanted;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, written_ - std::min(read_, written_)));
}

bool NumberFile::refill() {
    if (mode_ == Mode::idle) {
        obtain_buffers();
        mode_ = Mode::reading;
    }
    if (mode_ != Mode::reading || failed_) {
        return false;
    }
    in_pos_ = in_end_ = 0;
    // A piece that is nothing but a CR whose LF follows translates to
    // nothing, though data follows: read on, so that where the pieces end
    // never changes what is delivered. Only a 0x1A ends the data early.
    while (in_end_ == 0 && !stopped_) {
        const std::size_t ask = bytes_to_read(buffer_size_);
        if (ask == 0) {
            break;
        }
        // A CR held back goes in front of the new piece, where the
        // translation decides it with the byte after it.
        const std::size_t held = cr_held_ ? 1 : 0;
        const IoResult result = file_->read(in_.get() + held, ask);
        if (result.failed) {
            fail("read back", Reason{result.error});
            break;
        }
        const std::size_t n = std::min(result.count, ask);
        if (n == 0) {
            ended_early_ = sized_;
            break;
        }
        read_ += n;
        read_sum_.add(in_.get() + held, n);
        if (held != 0) {
            in_[0] = carriage_return;
            cr_held_ = false;
        }
        in_end_ = translate_piece(held + n);
    }
    if (in_end_ == 0 && cr_held_) {
        // The data ended after it: a CR of its own.
        in_[in_end_++] = carriage_return;
        cr_held_ = false;
    }
    return in_end_ != 0;
}

std::size_t NumberFile::translate_piece(std::size_t n) {
    // 0x1A ends the data, until the next rewind. The bytes after it were
    // read all the same (they count for the checksum), never given back:
    // no seek, which on some platforms cannot go back from every position.
    if (const void* stop = std::memchr(in_.get(), end_of_data_byte, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - in_.get());
        stopped_ = true;
    }

    const ReadBackBlock block = translate_read_back_block(in_.get(), n);
    std::size_t kept = block.kept;
    if (block.ends_in_cr) {
        // A CR that ends the piece waits for the next one, so that a CR LF
        // pair split across pieces is still one line feed; at a 0x1A there
        // is no next one.
        if (stopped_) {
            in_[kept++] = carriage_return;
        } else {
            cr_held_ = true;
        }
    }
    return kept;
}

void NumberFile::close() {
    if (mode_ == Mode::closed) {
        failed_ = true;
    }
    close_saying();
}

}  // namespace velmor
