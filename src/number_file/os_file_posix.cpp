// The number file over POSIX descriptors: open(2) with O_CREAT and then
// ftruncate(2) empties the file in place (never unlink and create), so links,
// ownership and permissions of an existing file survive. A file is the one
// a standard stream reads or writes when both have the same device and inode.
// A run holds the file with flock(2) and a record lock from the open to the
// close, taken before anything changes it: a second run in the same
// directory, or another program holding either kind of lock, is refused
// instead of emptying the file under it. Every write goes to the
// file's end (O_APPEND): bytes another program adds during the run make
// the file longer than this run's own instead of being overwritten, and a
// truncation makes it shorter, so one look at the size and at what the
// name names (changed_since_stored) tells of either; the same fstat gives
// the file's modification and change times, for the stream to tell a write
// over its bytes after it has read them back. The sync is fdatasync(2)
// where the system has it, else fsync(2).
//
// While the capture is guarded, the file registers a step with the ending
// signals' handler, which is in place for the whole run
// (platform/posix_interrupt.hpp): before an ending signal ends the process,
// it cuts a part line off the file. SIGKILL cannot be caught: after it (the
// OOM killer, docker kill, the second stage of docker stop), as after a
// crash of the machine, the file may end in part of any line that crosses a
// page boundary.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "number_file/os_file.hpp"
#include "platform/posix_interrupt.hpp"
#include "platform/posix_support.hpp"

namespace velmor {

namespace {

// What the step works on. Written only while it is not registered.
int guarded_fd = -1;
const std::atomic<std::uint64_t>* guarded_whole = nullptr;

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a signal handler may only read a lock-free atomic");

// The ending signal's step during the capture. Everything here is
// async-signal-safe: fstat, pread, ftruncate. A line whose last write is
// done but not yet counted is whole: the file ends with its line feed, and
// only a line's last byte is one, so that line stays.
void cut_back_number_file() {
    const std::uint64_t whole = guarded_whole->load(std::memory_order_acquire);
    struct stat file{};
    unsigned char last = 0;
    if (::fstat(guarded_fd, &file) == 0 && static_cast<std::uint64_t>(file.st_size) > whole &&
        (::pread(guarded_fd, &last, 1, file.st_size - 1) != 1 || last != '\n')) {
        // A failed cut leaves the part line; the process is ending and has
        // no way left to say so.
        const int cut = ::ftruncate(guarded_fd, static_cast<off_t>(whole));
        static_cast<void>(cut);
    }
}

FileTimes times_of(const struct stat& file) {
    FileTimes times;
#if defined(__APPLE__)
    const struct timespec& modified = file.st_mtimespec;
    const struct timespec& changed = file.st_ctimespec;
#else
    const struct timespec& modified = file.st_mtim;
    const struct timespec& changed = file.st_ctim;
#endif
    times.modified_seconds = static_cast<std::int64_t>(modified.tv_sec);
    times.modified_nanoseconds = static_cast<std::int64_t>(modified.tv_nsec);
    times.changed_seconds = static_cast<std::int64_t>(changed.tv_sec);
    times.changed_nanoseconds = static_cast<std::int64_t>(changed.tv_nsec);
    return times;
}

// Both kinds of lock, since another program may hold either: a flock(2)
// lock (another run, flock(1)) and a record lock over the whole file
// (lockf(3), fcntl(2)); the two do not see each other on Linux. The record
// lock is one of the open file, where the system has them (F_OFD_SETLK),
// so that no close of another descriptor of the file drops it. The
// system's code for a lock held by another, or 0 when neither is.
int take_locks(int fd) {
    if (posix::retry_on_interrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0 && errno == EWOULDBLOCK) {
        return errno;
    }
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    constexpr int set_lock = F_OFD_SETLK;
#else
    constexpr int set_lock = F_SETLK;
#endif
    if (posix::retry_on_interrupt([&] { return ::fcntl(fd, set_lock, &whole); }) != 0 &&
        (errno == EAGAIN || errno == EACCES)) {
        return errno;
    }
    return 0;
}

class PosixFile final : public OsFile {
public:
    ~PosixFile() override {
        guard(nullptr);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    std::optional<OpenError> open(const char* name) override {
        const int fd = posix::open_fd(name, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) {
            return OpenError{OsError{errno}};
        }
        // Only another holder refuses the run. A file system without one
        // kind of lock (ENOLCK, EOPNOTSUPP, EINVAL on some network and FUSE
        // mounts) is used unheld by that kind, as before there was a lock:
        // refusing every run there would make the program useless for a
        // guard against a rare case.
        if (const int held = take_locks(fd); held != 0) {
            ::close(fd);
            return OpenError{OsError{held}, OpenError::Kind::in_use};
        }
        fd_ = fd;
        name_ = name;
        return std::nullopt;
    }

    FileChange changed_since_stored(std::uint64_t size, FileTimes& times) override {
        struct stat file{};
        struct stat named{};
        if (::fstat(fd_, &file) != 0) {
            return FileChange::none;  // cannot be asked: nothing seen
        }
        times = times_of(file);
        if (::stat(name_.c_str(), &named) != 0) {
            return errno == ENOENT || errno == ENOTDIR ? FileChange::removed : FileChange::none;
        }
        if (named.st_dev != file.st_dev || named.st_ino != file.st_ino) {
            return FileChange::replaced;
        }
        const auto now = static_cast<std::uint64_t>(file.st_size);
        if (now == size) {
            return FileChange::none;
        }
        return now < size ? FileChange::truncated : FileChange::appended;
    }

    bool is_same_file_as(StandardStream stream) override {
        // The file's own identity cannot change while it is open: asked once
        // for all three streams.
        if (!identity_) {
            struct stat file{};
            if (::fstat(fd_, &file) != 0) {
                return false;
            }
            identity_ = Identity{file.st_dev, file.st_ino};
        }
        struct stat other{};
        return ::fstat(posix::descriptor_of(stream), &other) == 0 && other.st_dev == identity_->device &&
               other.st_ino == identity_->inode;
    }

    std::optional<OsError> empty() override { return cut_back(0); }

    std::optional<std::uint64_t> size() override {
        struct stat file{};
        if (::fstat(fd_, &file) != 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(file.st_size);
    }

    std::optional<OsError> sync() override {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
        const auto call = [&] { return ::fdatasync(fd_); };
#else
        const auto call = [&] { return ::fsync(fd_); };
#endif
        if (posix::retry_on_interrupt(call) != 0) {
            return OsError{errno};
        }
        return std::nullopt;
    }

    std::optional<OsError> cut_back(std::uint64_t size) override {
        if (posix::retry_on_interrupt([&] { return ::ftruncate(fd_, static_cast<off_t>(size)); }) != 0) {
            return OsError{errno};
        }
        return std::nullopt;
    }

    void guard(const std::atomic<std::uint64_t>* whole_lines) override {
        if (guarded_) {
            posix::on_ending_signal(posix::EndingSlot::number_file, nullptr);
            guarded_ = false;
        }
        if (whole_lines != nullptr && fd_ >= 0) {
            guarded_fd = fd_;
            guarded_whole = whole_lines;
            posix::on_ending_signal(posix::EndingSlot::number_file, cut_back_number_file);
            guarded_ = true;
        }
    }

    IoResult write(const unsigned char* data, std::size_t size) override { return posix::write_fd(fd_, data, size); }

    IoResult read(unsigned char* data, std::size_t size) override { return posix::read_fd(fd_, data, size); }

    std::optional<OsError> seek_to_start() override {
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            return OsError{errno};
        }
        return std::nullopt;
    }

    std::optional<OsError> close() override {
        guard(nullptr);
        const int fd = fd_;
        fd_ = -1;
        identity_.reset();
        // EINTR from close(2) still releases the descriptor on Linux and the
        // BSDs; retrying could close a descriptor opened meanwhile.
        if (::close(fd) != 0 && errno != EINTR) {
            return OsError{errno};
        }
        return std::nullopt;
    }

private:
    struct Identity {
        dev_t device;
        ino_t inode;
    };

    int fd_ = -1;
    std::string name_;
    std::optional<Identity> identity_;
    bool guarded_ = false;
};

}  // namespace

std::unique_ptr<OsFile> make_system_file() { return std::make_unique<PosixFile>(); }

}  // namespace velmor
