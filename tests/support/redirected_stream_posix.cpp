// The redirection over descriptors 0, 1 and 2; see redirected_stream.hpp.
#include <fcntl.h>
#include <unistd.h>

#include "redirected_stream.hpp"

namespace velmor::testing_support {

namespace {

int descriptor(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return STDIN_FILENO;
    case StandardStream::output:
        return STDOUT_FILENO;
    case StandardStream::error:
        return STDERR_FILENO;
    }
    return -1;
}

}  // namespace

RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(::dup(descriptor(stream))) {
    const int fd = ::open(path, O_RDWR);
    ::dup2(fd, descriptor(stream_));
    ::close(fd);
}

RedirectedStream::~RedirectedStream() {
    const int saved = static_cast<int>(saved_);
    ::dup2(saved, descriptor(stream_));
    ::close(saved);
}

bool make_hard_link(const char* target, const char* link) { return ::link(target, link) == 0; }

}  // namespace velmor::testing_support
