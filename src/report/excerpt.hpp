// The quoted text of a warning about a stored entry: bytes outside printable
// ASCII (and the quote and backslash themselves) are escaped, and the text is
// cut after a fixed number of bytes so that one bad entry of megabytes still
// gives one short line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "byte_words.hpp"

namespace velmor {

class Excerpt {
public:
    static constexpr std::size_t limit = 40;

    void clear() {
        size_ = 0;
        cut_ = false;
    }
    void add(unsigned char byte) {
        if (size_ < limit) {
            bytes_[size_++] = byte;
        } else {
            cut_ = true;
        }
    }
    void add(const unsigned char* data, std::size_t size) {
        std::memcpy(bytes_ + size_, data, room_for(size));
        keep(size);
    }
    // The first `count` bytes of `word` (eight bytes as they lay in memory,
    // count at most 8): one store, where add() calls memcpy, for the short
    // bad line found a word at a time.
    void add_word(std::uint64_t word, std::size_t count) {
        byte_words::store(bytes_ + size_, word);
        keep(count);
    }
    // The most that quote() writes: the quotes, every byte as \xNN, "...".
    static constexpr std::size_t max_quoted = 2 + 4 * limit + 3;

    // The excerpt in double quotes, escaped, with "..." after a cut: written
    // at `out` (room for max_quoted bytes), returning the end; or as a
    // string.
    char* quote(char* out) const;
    std::string quoted() const;

private:
    // How many of `count` bytes added at the end fit below the limit.
    std::size_t room_for(std::size_t count) const { return count < limit - size_ ? count : limit - size_; }
    // Counts in the bytes of `count` just placed that fit; the rest cut.
    void keep(std::size_t count) {
        const std::size_t n = room_for(count);
        size_ += n;
        cut_ = cut_ || n < count;
    }

    // A word of room past the limit: add_word stores whole words.
    unsigned char bytes_[limit + 8] = {};
    std::size_t size_ = 0;
    bool cut_ = false;
};

}  // namespace velmor
