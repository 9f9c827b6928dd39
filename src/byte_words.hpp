// Bytes eight at a time, for the capture's scan for whitespace: a word's
// test for bytes below a bound. It sets the top bit of some of the bytes
// below the bound, at least one whenever there is one, so a word without a
// flag has none; which of its bytes they are the scan finds byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace velmor::byte_words {

inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t tops = 0x8080808080808080;

inline std::uint64_t load(const unsigned char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The bytes below `bound`, which is at most 0x80: a byte of 0x80 or more
// clears its own top bit through ~word.
inline std::uint64_t below(std::uint64_t word, unsigned char bound) { return (word - bound * ones) & ~word & tops; }

}  // namespace velmor::byte_words
