// Standard input as text: bytes arrive from the operating system in blocks
// and are translated in place. Every CR is dropped wherever it stands, the
// first 0x1A ends the input for good, and a read of 0 bytes or a failed read
// is the end of input as well; a failed read is said at once, as a failure
// of standard input, and remembered, so that the entry it cut off can be
// dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "io/first_error.hpp"
#include "io/io_types.hpp"

namespace velmor {

class TextInput {
public:
    static constexpr std::size_t default_block_size = 4096;

    // A failed read is said to `reporter`.
    TextInput(ByteSource& source, FailureReporter& reporter, std::size_t block_size = default_block_size);

    // The translated bytes that are ready, reading the next block when none
    // are. Empty means end of input, now and for every later call.
    std::span<const unsigned char> available() {
        if (pos_ < end_) {
            return {buffer_.get() + pos_, end_ - pos_};
        }
        return refill();
    }
    void consume(std::size_t count) { pos_ += count; }

    bool eof() const { return eof_; }
    void set_eof() { eof_ = true; }
    // Whether the input ended by a failed read, not by its end.
    bool read_failed() const { return read_failed_; }

private:
    std::span<const unsigned char> refill();

    ByteSource& source_;
    std::size_t block_size_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;  // the translation has met the end of input
    bool read_failed_ = false;
    bool eof_ = false;
    FirstError error_;
};

// The pure part of the translation, for one block: drops every CR, stops at
// the first 0x1A. Returns the number of bytes kept at the front of `block`
// and whether a 0x1A was met.
struct TranslatedBlock {
    std::size_t kept;
    bool stopped;
};
TranslatedBlock translate_input_block(unsigned char* block, std::size_t size);

}  // namespace velmor
