// Standard input, output and error as descriptors 0, 1 and 2. A stream that
// was closed at start simply fails its calls (EBADF): nothing is opened in
// its place, so a failed write of standard output is seen and reported.
#include <unistd.h>

#include <cerrno>

#include "console/standard_streams.hpp"
#include "platform/posix_support.hpp"

namespace velmor {

namespace {

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    IoResult read(unsigned char* data, std::size_t size) override {
        return posix::read_fd(fd_, data, size);
    }

private:
    int fd_;
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    IoResult write(const unsigned char* data, std::size_t size) override {
        return posix::write_fd(fd_, data, size);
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
