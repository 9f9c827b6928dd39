// Standard input, output and error as descriptors 0, 1 and 2. A stream that
// was closed at start simply fails its calls (EBADF): nothing is opened in
// its place, so a failed write of standard output is seen and reported.
#include <unistd.h>

#include <cerrno>

#include "console/standard_streams.hpp"

namespace velmor {

namespace {

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, data, size);
            if (n >= 0) {
                return IoResult::done(static_cast<std::size_t>(n));
            }
            if (errno != EINTR) {
                return IoResult::failure(OsError{errno});
            }
        }
    }

private:
    int fd_;
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::write(fd_, data, size);
            if (n >= 0) {
                return IoResult::done(static_cast<std::size_t>(n));
            }
            if (errno != EINTR) {
                return IoResult::failure(OsError{errno});
            }
        }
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
