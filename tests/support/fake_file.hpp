// An in-memory stand-in for the operating system's file, for the number file
// stream's tests: it records every call and can be told to take short counts,
// accept nothing, fail (the cut back included), deliver reads in small
// pieces, grow while it is read, be held by another run, be the file
// that a standard stream reads or writes, be changed by another program,
// ignore an emptying, or fail its sync.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_file/os_file.hpp"
#include "standard_streams/standard_streams.hpp"

namespace velmor::fakes {

struct FakeFileState {
    std::string bytes;
    std::size_t pos = 0;
    bool open = false;

    // Called with the 1-based number of the write call and the count offered;
    // returns what the call does. Default: takes everything.
    std::function<IoResult(int, std::size_t)> write_plan;
    std::size_t max_read = std::numeric_limits<std::size_t>::max();
    // Called with the 1-based number of the read call and the count asked
    // for; returns the most that call delivers (at least 1 while data is
    // left, as a real file does). Default: no bound beyond max_read.
    std::function<std::size_t(int, std::size_t)> read_plan;
    std::optional<OsError> open_error;
    bool held_by_another_run = false;  // open fails as in use
    std::optional<OsError> empty_error;
    bool empty_ignored = false;  // the emptying answers success and keeps the bytes
    std::optional<OsError> sync_error;
    int sync_calls = 0;
    // The write calls made before the first sync, or -1 while none came;
    // the read calls made before it.
    int writes_before_sync = -1;
    int reads_before_sync = -1;
    std::optional<OsError> cut_error;
    std::vector<StandardStream> same_as;  // the standard streams that are this file
    std::optional<OsError> seek_error;
    std::optional<OsError> close_error;
    std::optional<OsError> read_error;
    // Appended to the file at each of the first 1000 read calls, as by
    // another program writing to it while it is read back.
    std::string appended_on_read;
    // Appended at the first write call, as by another program writing to
    // the file during the capture.
    std::string appended_on_write;
    // The file is cut to this size at the first read call, as by another
    // program truncating it while it is read back.
    std::optional<std::size_t> cut_on_read;
    // Called at each read call with its 1-based number, before the call
    // delivers anything, as another program acting meanwhile.
    std::function<void(FakeFileState&, int)> on_read;
    // Called at each look for a change with its 1-based number, before the
    // look, as another program acting just before it.
    std::function<void(FakeFileState&, int)> on_look;
    // The file's times, as the look reports them: a test moves them with a
    // change it makes.
    FileTimes times;
    // Its name no longer names it: removed, or another file renamed over it.
    bool removed = false;
    bool replaced = false;
    int change_checks = 0;

    int open_calls = 0;
    int write_calls = 0;
    std::vector<std::size_t> write_sizes;
    std::vector<std::size_t> read_requests;
    std::vector<std::uint64_t> cuts;  // the size asked for by each cut back
    // What an interrupt would cut the file back to, while guarded.
    const std::atomic<std::uint64_t>* guarded = nullptr;
    int guard_calls = 0;
};

class FakeFile final : public OsFile {
public:
    explicit FakeFile(std::shared_ptr<FakeFileState> state) : state_(std::move(state)) {}

    std::optional<OpenError> open(const char*) override {
        ++state_->open_calls;
        if (state_->held_by_another_run) {
            return OpenError{OsError{EWOULDBLOCK}, OpenError::Kind::in_use};
        }
        if (state_->open_error) {
            return OpenError{*state_->open_error};
        }
        state_->open = true;
        state_->pos = 0;
        return std::nullopt;
    }

    bool is_same_file_as(StandardStream stream) override {
        return std::find(state_->same_as.begin(), state_->same_as.end(), stream) != state_->same_as.end();
    }

    FileChange changed_since_stored(std::uint64_t size, FileTimes& times) override {
        ++state_->change_checks;
        if (state_->on_look) {
            state_->on_look(*state_, state_->change_checks);
        }
        times = state_->times;
        if (state_->removed) {
            return FileChange::removed;
        }
        if (state_->replaced) {
            return FileChange::replaced;
        }
        if (state_->bytes.size() == size) {
            return FileChange::none;
        }
        return state_->bytes.size() < size ? FileChange::truncated : FileChange::appended;
    }

    std::optional<OsError> empty() override {
        if (state_->empty_error) {
            return state_->empty_error;
        }
        if (!state_->empty_ignored) {
            state_->bytes.clear();
        }
        state_->pos = 0;
        return std::nullopt;
    }

    std::optional<std::uint64_t> size() override { return state_->bytes.size(); }

    std::optional<OsError> sync() override {
        if (++state_->sync_calls == 1) {
            state_->writes_before_sync = state_->write_calls;
            state_->reads_before_sync = static_cast<int>(state_->read_requests.size());
        }
        return state_->sync_error;
    }

    std::optional<OsError> cut_back(std::uint64_t size) override {
        state_->cuts.push_back(size);
        if (state_->cut_error) {
            return state_->cut_error;
        }
        state_->bytes.resize(std::min<std::size_t>(state_->bytes.size(), static_cast<std::size_t>(size)));
        return std::nullopt;
    }

    void guard(const std::atomic<std::uint64_t>* whole_lines) override {
        ++state_->guard_calls;
        state_->guarded = whole_lines;
    }

    IoResult write(const unsigned char* data, std::size_t size) override {
        const int call = ++state_->write_calls;
        IoResult result = state_->write_plan ? state_->write_plan(call, size) : IoResult::done(size);
        if (result.failed) {
            return result;
        }
        // At the end, as every write of the real file goes.
        result.count = std::min(result.count, size);
        state_->bytes.append(reinterpret_cast<const char*>(data), result.count);
        state_->pos = state_->bytes.size();
        if (call == 1) {
            state_->bytes += state_->appended_on_write;
        }
        state_->write_sizes.push_back(result.count);
        return result;
    }

    IoResult read(unsigned char* data, std::size_t size) override {
        state_->read_requests.push_back(size);
        if (state_->on_read) {
            state_->on_read(*state_, static_cast<int>(state_->read_requests.size()));
        }
        if (state_->read_error) {
            return IoResult::failure(*state_->read_error);
        }
        if (state_->read_requests.size() <= 1000) {
            state_->bytes += state_->appended_on_read;
        }
        if (state_->cut_on_read && state_->read_requests.size() == 1) {
            state_->bytes.resize(std::min(state_->bytes.size(), *state_->cut_on_read));
        }
        const std::size_t left = state_->bytes.size() - std::min(state_->pos, state_->bytes.size());
        std::size_t n = std::min({size, left, state_->max_read});
        if (state_->read_plan) {
            n = std::min(n, state_->read_plan(static_cast<int>(state_->read_requests.size()), size));
        }
        std::copy_n(state_->bytes.data() + state_->pos, n, data);
        state_->pos += n;
        return IoResult::done(n);
    }

    std::optional<OsError> seek_to_start() override {
        if (state_->seek_error) {
            return state_->seek_error;
        }
        state_->pos = 0;
        return std::nullopt;
    }

    std::optional<OsError> close() override {
        state_->open = false;
        return state_->close_error;
    }

private:
    std::shared_ptr<FakeFileState> state_;
};

inline std::unique_ptr<OsFile> make_fake_file(const std::shared_ptr<FakeFileState>& state) {
    return std::make_unique<FakeFile>(state);
}

// Standard streams in memory.
class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string bytes, std::size_t piece = std::numeric_limits<std::size_t>::max())
        : bytes_(std::move(bytes)), piece_(piece) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        if (fail_at_end_ && pos_ == bytes_.size()) {
            return IoResult::failure(OsError{EIO});
        }
        const std::size_t n = std::min({size, bytes_.size() - pos_, piece_});
        std::copy_n(bytes_.data() + pos_, n, data);
        pos_ += n;
        ++reads_;
        return IoResult::done(n);
    }
    void fail_at_end() { fail_at_end_ = true; }
    int reads() const { return reads_; }

private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t pos_ = 0;
    bool fail_at_end_ = false;
    int reads_ = 0;
};

class StringSink final : public ByteSink {
public:
    IoResult write(const unsigned char* data, std::size_t size) override {
        ++writes;
        if (fail_from_write > 0 && writes >= fail_from_write) {
            return IoResult::failure(OsError{EPIPE});
        }
        const std::size_t n = std::min(size, max_take);
        bytes.append(reinterpret_cast<const char*>(data), n);
        return IoResult::done(n);
    }
    std::string bytes;
    int writes = 0;
    int fail_from_write = 0;                                         // 0: never
    std::size_t max_take = std::numeric_limits<std::size_t>::max();  // 0: takes nothing
};

// The diagnostics sink in memory, for a stream's tests: every failure said
// to it, in order, with the name it was said under.
class RecordingReporter final : public FailureReporter {
public:
    void report(const StreamFailure& failure, std::string_view name) override {
        said_.push_back(failure);
        names_.emplace_back(name);
    }
    // The next failure said that no call has taken yet: the first of the
    // stream's life, then nothing while the stream says no second one.
    std::optional<StreamFailure> take() {
        if (taken_ == said_.size()) {
            return std::nullopt;
        }
        return said_[taken_++];
    }
    std::size_t count() const { return said_.size(); }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<StreamFailure> said_;
    std::vector<std::string> names_;
    std::size_t taken_ = 0;
};

}  // namespace velmor::fakes
