// The read-back's CR dropping; see read_back_text.hpp.
#include "number_file/read_back_text.hpp"

#include <cstring>

namespace velmor {

// Runs between CRs are found with memchr and moved down over each dropped
// CR with memmove; nothing moves before the first drop, so a long entry
// costs one memchr pass. Byte by byte this was about a tenth of a stored
// number's cost (figures in bench/README.md).
ReadBackBlock translate_read_back_block(unsigned char* block, std::size_t size) {
    constexpr unsigned char carriage_return = 0x0D;
    std::size_t kept = 0;
    std::size_t i = 0;
    for (;;) {
        const void* found = std::memchr(block + i, carriage_return, size - i);
        const std::size_t at =
            found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - block) : size;
        if (kept != i) {
            std::memmove(block + kept, block + i, at - i);
        }
        kept += at - i;
        if (found == nullptr) {
            return {kept, false};
        }
        i = at + 1;
        if (i == size) {
            return {kept, true};
        }
        if (block[i] != 0x0A) {
            block[kept++] = carriage_return;
        }
    }
}

}  // namespace velmor
