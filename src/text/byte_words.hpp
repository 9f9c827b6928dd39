// Bytes eight at a time, for the scans over the capture's input and the
// number file's bytes: a word's test for bytes of one value or below a
// bound. Each sets the top bit of the bytes it flags, and exactly of those
// up to the first one in memory on a little-endian machine, where a borrow
// only runs towards later bytes; so there the first flagged byte is found
// without a loop (first()). Elsewhere a flagged word must be looked at
// byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmor::byte_words {

inline constexpr bool first_is_exact = std::endian::native == std::endian::little;

inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t tops = 0x8080808080808080;

inline std::uint64_t load(const unsigned char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void store(unsigned char* bytes, std::uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

// The bytes below `bound`, which is at most 0x80: a byte of 0x80 or more
// clears its own top bit through ~word.
inline std::uint64_t below(std::uint64_t word, unsigned char bound) { return (word - bound * ones) & ~word & tops; }

// The bytes equal to `value`.
inline std::uint64_t equal(std::uint64_t word, unsigned char value) { return below(word ^ (value * ones), 1); }

// The place of the first flagged byte in memory, for non-zero flags of a
// test above, where first_is_exact.
inline std::size_t first(std::uint64_t flags) { return static_cast<std::size_t>(std::countr_zero(flags)) / 8; }

}  // namespace velmor::byte_words
