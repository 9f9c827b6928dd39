// The redirection over descriptors 0, 1 and 2; see redirected_stream.hpp.
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix_support.hpp"
#include "redirected_stream.hpp"

namespace velmor::testing_support {

RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(::dup(posix::descriptor_of(stream))) {
    const int fd = ::open(path, O_RDWR);
    ::dup2(fd, posix::descriptor_of(stream_));
    ::close(fd);
}

RedirectedStream::~RedirectedStream() {
    const int saved = static_cast<int>(saved_);
    ::dup2(saved, posix::descriptor_of(stream_));
    ::close(saved);
}

bool make_hard_link(const char* target, const char* link) { return ::link(target, link) == 0; }

}  // namespace velmor::testing_support
