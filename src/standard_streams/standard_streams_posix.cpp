// Standard input, output and error as descriptors 0, 1 and 2. A stream that
// was closed at start simply fails its calls (EBADF): nothing is opened in
// its place, so a failed read or write is seen and reported. A standard
// stream left non-blocking by the parent (O_NONBLOCK is shared by every
// process on the same pipe or terminal, so the program must not change it)
// is waited on with poll(2) instead: EAGAIN is never the end of the input,
// nor a failed write of the report or of a message.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_support.hpp"
#include "standard_streams/standard_streams.hpp"

namespace velmor {

namespace {

bool would_block(const IoResult& result) {
    return result.failed && (result.error.code == EAGAIN || result.error.code == EWOULDBLOCK);
}

// Makes `call` (one read or write of `fd`) until it would not block,
// waiting with poll(2) for `events` in between. Readiness, a hang-up or an
// error: each makes the next call say so.
template <typename Call>
IoResult waiting_out_blocks(int fd, short events, Call call) {
    for (;;) {
        const IoResult result = call();
        if (!would_block(result)) {
            return result;
        }
        struct pollfd ready{fd, events, 0};
        if (posix::retry_on_interrupt([&] { return ::poll(&ready, 1, -1); }) < 0) {
            return IoResult::failure(OsError{errno});
        }
    }
}

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        return waiting_out_blocks(fd_, POLLIN, [&] { return posix::read_fd(fd_, data, size); });
    }

private:
    int fd_;
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        return waiting_out_blocks(fd_, POLLOUT, [&] { return posix::write_fd(fd_, data, size); });
    }

private:
    int fd_;
};

}  // namespace

ByteSource& standard_input() {
    static DescriptorSource source(STDIN_FILENO);
    return source;
}

ByteSink& standard_output() {
    static DescriptorSink sink(STDOUT_FILENO);
    return sink;
}

ByteSink& standard_error() {
    static DescriptorSink sink(STDERR_FILENO);
    return sink;
}

}  // namespace velmor
