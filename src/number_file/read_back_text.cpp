// The read-back's CR dropping; see read_back_text.hpp.
#include "number_file/read_back_text.hpp"

#include <cstdint>
#include <cstring>

#include "text/byte_words.hpp"

namespace velmor {

// The kept bytes move down over each dropped CR. While fewer than eight
// have been dropped, a run between CRs is found with memchr and moved with
// memmove (none moves at all before the first drop: a long entry costs one
// memchr pass; byte by byte it was several times that). From then on the run
// moves a word at a time, the word's first CR found from the word test's
// lowest flag: two library calls a line were a good part of the read-back's
// cost on short lines, and a word stored eight bytes below where it was read
// can only cover bytes already looked at (figures in bench/README.md).
ReadBackBlock translate_read_back_block(unsigned char* block, std::size_t size) {
    constexpr unsigned char carriage_return = 0x0D;
    std::size_t kept = 0;
    std::size_t i = 0;
    for (;;) {
        if (byte_words::first_is_exact && i - kept >= 8) {
            while (size - i >= 8) {
                const std::uint64_t word = byte_words::load(block + i);
                byte_words::store(block + kept, word);
                const std::uint64_t crs = byte_words::equal(word, carriage_return);
                if (crs != 0) {
                    const std::size_t at = byte_words::first(crs);
                    i += at;
                    kept += at;
                    break;
                }
                i += 8;
                kept += 8;
            }
            while (i < size && block[i] != carriage_return) {
                block[kept++] = block[i++];
            }
            if (i == size) {
                return {kept, false};
            }
        } else {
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
            i = at;
        }
        // block[i] is a CR.
        ++i;
        if (i == size) {
            return {kept, true};
        }
        if (block[i] != 0x0A) {
            block[kept++] = carriage_return;
        }
    }
}

}  // namespace velmor
