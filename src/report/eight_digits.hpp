// Eight decimal digits as one number, a word at a time: the number
// reader's fast path over a run of digits.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

namespace velmor {

// The value of eight decimal digits at `bytes`, the first the most
// significant, or nothing when one of them is not a digit; for a
// little-endian machine, where the first byte is the word's lowest. A byte
// is a digit when its high nibble is 3 and adding 6 leaves it 3 (a byte that
// could carry into the next is rejected by the first test). The value comes
// from three multiplications that join digits pairwise, then pairs, then
// quads. Digit by digit, with the limit test, the digits of a random 32-bit
// number cost several times as much (figures in bench/README.md). Its test holds it against the digit
// by digit value on all 10^8 runs of eight digits and against every
// non-digit byte in every place; the number reader's table test holds every
// run length at every offset.
inline std::optional<std::uint32_t> eight_digits(const unsigned char* bytes) {
    constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t threes = 0x3030303030303030;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if ((word & highs) != threes || ((word + 0x0606060606060606) & highs) != threes) {
        return std::nullopt;
    }
    word -= threes;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
    word = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
    return static_cast<std::uint32_t>(word);
}

}  // namespace velmor
