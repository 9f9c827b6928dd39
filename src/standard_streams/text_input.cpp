// Input translation of standard input; see text_input.hpp.
#include "standard_streams/text_input.hpp"

#include <algorithm>
#include <cstring>

#include "standard_streams/standard_streams.hpp"

namespace velmor {

TranslatedBlock translate_input_block(unsigned char* block, std::size_t size) {
    bool stopped = false;
    if (const void* stop = std::memchr(block, 0x1A, size)) {
        size = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - block);
        stopped = true;
    }
    // Most input has no CR at all: memchr finds that in a fraction of the
    // time std::remove takes to look at every byte (callgrind, on one long
    // entry; figures in bench/README.md).
    auto* const first = static_cast<unsigned char*>(std::memchr(block, 0x0D, size));
    if (first == nullptr) {
        return {size, stopped};
    }
    unsigned char* const end = std::remove(first, block + size, static_cast<unsigned char>(0x0D));
    return {static_cast<std::size_t>(end - block), stopped};
}

TextInput::TextInput(ByteSource& source, FailureReporter& reporter, std::size_t block_size)
    : source_(source), block_size_(std::max<std::size_t>(block_size, 1)), error_(reporter) {}

std::span<const unsigned char> TextInput::refill() {
    pos_ = end_ = 0;
    if (!buffer_ && !ended_) {
        buffer_.reset(new unsigned char[block_size_]);
    }
    // A block of nothing but CRs translates to nothing; read on.
    while (!ended_ && end_ == 0) {
        const IoResult result = source_.read(buffer_.get(), block_size_);
        if (result.failed) {
            // The end of the input too, but one the user must hear about.
            error_.say(StreamFailure{"read", Reason{result.error}, std::nullopt}, name_of(StandardStream::input));
            read_failed_ = true;
        }
        if (result.failed || result.count == 0) {
            ended_ = true;
            break;
        }
        const TranslatedBlock block = translate_input_block(buffer_.get(), std::min(result.count, block_size_));
        end_ = block.kept;
        ended_ = block.stopped;
    }
    return {buffer_ ? buffer_.get() : nullptr, end_};
}

}  // namespace velmor
