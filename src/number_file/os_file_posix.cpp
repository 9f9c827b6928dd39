// The number file over POSIX descriptors: open(2) with O_CREAT and then
// ftruncate(2) empties the file in place (never unlink and create), so links,
// ownership and permissions of an existing file survive. A file is the one
// a standard stream reads or writes when both have the same device and inode.
// A run holds the file with flock(2) from the open to the close, taken
// before anything changes it: a second run in the same directory is refused
// instead of emptying the file under the first.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "number_file/os_file.hpp"
#include "platform/posix_support.hpp"

namespace velmor {

namespace {

class PosixFile final : public OsFile {
public:
    ~PosixFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    std::optional<OpenError> open(const char* name) override {
        const int fd = posix::open_fd(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            return OpenError{OsError{errno}};
        }
        // Only another holder refuses the run. A file system without flock
        // (ENOLCK, EOPNOTSUPP on some network and FUSE mounts) is used
        // unheld, as before there was a lock: refusing every run there
        // would make the program useless for a guard against a rare case.
        if (posix::retry_on_interrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0 &&
            errno == EWOULDBLOCK) {
            const int held = errno;
            ::close(fd);
            return OpenError{OsError{held}, true};
        }
        fd_ = fd;
        return std::nullopt;
    }

    bool is_same_file_as(StandardStream stream) override {
        // The file's own identity cannot change while it is open: asked once
        // for all three streams.
        if (!identity_) {
            struct stat file {};
            if (::fstat(fd_, &file) != 0) {
                return false;
            }
            identity_ = Identity{file.st_dev, file.st_ino};
        }
        struct stat other {};
        return ::fstat(posix::descriptor_of(stream), &other) == 0 && other.st_dev == identity_->device &&
               other.st_ino == identity_->inode;
    }

    std::optional<OsError> empty() override { return cut_back(0); }

    std::optional<OsError> cut_back(std::uint64_t size) override {
        if (posix::retry_on_interrupt([&] { return ::ftruncate(fd_, static_cast<off_t>(size)); }) != 0) {
            return OsError{errno};
        }
        return std::nullopt;
    }

    IoResult write(const unsigned char* data, std::size_t size) override {
        return posix::write_fd(fd_, data, size);
    }

    IoResult read(unsigned char* data, std::size_t size) override {
        return posix::read_fd(fd_, data, size);
    }

    std::optional<OsError> seek_to_start() override {
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            return OsError{errno};
        }
        return std::nullopt;
    }

    void give_back(std::size_t count) override {
        ::lseek(fd_, -static_cast<off_t>(count), SEEK_CUR);
    }

    std::optional<OsError> close() override {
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
    std::optional<Identity> identity_;
};

}  // namespace

std::unique_ptr<OsFile> make_system_file() { return std::make_unique<PosixFile>(); }

}  // namespace velmor
