// The pure part of the number file's read-back translation, for one piece
// read from the file: every CR LF becomes a line feed, and a CR followed by
// anything else stays. The stream around it (number_file.cpp) stops at a
// 0x1A first and decides a CR that ends the piece by looking one byte ahead
// in the file, so that a pair split across two reads is still one line feed.
#pragma once

#include <cstddef>

namespace velmor {

struct ReadBackBlock {
    std::size_t kept;  // bytes kept at the front of the block
    bool ends_in_cr;   // the block's last byte is a CR, left out of `kept`
};
ReadBackBlock translate_read_back_block(unsigned char* block, std::size_t size);

}  // namespace velmor
