// The quoted text of a warning about a stored entry: bytes outside printable
// ASCII (and the quote and backslash themselves) are escaped, and the text is
// cut after a fixed number of bytes so that one bad entry of megabytes still
// gives one short line.
#pragma once

#include <cstddef>
#include <cstring>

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
        const std::size_t n = size < limit - size_ ? size : limit - size_;
        std::memcpy(bytes_ + size_, data, n);
        size_ += n;
        cut_ = cut_ || n < size;
    }
    // The most that quote() writes: the quotes, every byte as \xNN, "...".
    static constexpr std::size_t max_quoted = 2 + 4 * limit + 3;

    // The excerpt in double quotes, escaped, with "..." after a cut: written
    // at `out` (room for max_quoted bytes), returning the end.
    char* quote(char* out) const;

private:
    unsigned char bytes_[limit] = {};
    std::size_t size_ = 0;
    bool cut_ = false;
};

}  // namespace velmor
