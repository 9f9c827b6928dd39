// The redirection over descriptors 0, 1 and 2; see redirected_stream.hpp.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix_support.hpp"
#include "redirected_stream.hpp"

namespace velmor::testing_support {

// The old stream is duplicated in the initializer list, before dup2 in the body closes its
// descriptor, so the duplicate keeps it open for the destructor.
RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(::dup(posix::descriptor_of(stream))) {
    const int fd = ::open(path, O_RDWR);
    ::dup2(fd, posix::descriptor_of(stream_));
    ::close(fd);
}

// Installs a duplicate, so `open` stays the caller's to close.
RedirectedStream::RedirectedStream(StandardStream stream, std::intptr_t open)
    : stream_(stream), saved_(::dup(posix::descriptor_of(stream))) {
    ::dup2(static_cast<int>(open), posix::descriptor_of(stream_));
}

RedirectedStream::~RedirectedStream() {
    // dup2 closes the redirected descriptor as it puts the old stream back, which leaves only the
    // duplicate to close.
    const int saved = static_cast<int>(saved_);
    ::dup2(saved, posix::descriptor_of(stream_));
    ::close(saved);
}

PipeWithPendingRead::PipeWithPendingRead() {
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
    reader_ = std::thread([fd = static_cast<int>(read_end_)] {
        char byte = 0;
        // Blocks while the pipe is empty, since the object holds the write end open.
        posix::retry_on_interrupt([&] { return ::read(fd, &byte, 1); });
    });
}

PipeWithPendingRead::~PipeWithPendingRead() {
    const char byte = 'x';
    // One byte satisfies the one-byte read, so join can return; the ends are closed only once the
    // thread is done.
    posix::retry_on_interrupt([&] { return ::write(static_cast<int>(write_end_), &byte, 1); });
    reader_.join();
    ::close(static_cast<int>(read_end_));
    ::close(static_cast<int>(write_end_));
}

const char* null_device() { return "/dev/null"; }

bool make_hard_link(const char* target, const char* link) { return ::link(target, link) == 0; }

}  // namespace velmor::testing_support
