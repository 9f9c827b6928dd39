// The checksum the number file keeps of the bytes it stores and of the
// bytes it reads back, to tell that the two are the same bytes. Fed in
// pieces of any size: where the pieces end never changes the sum. Each
// 64-byte stripe is eight 64-bit words, one to a lane; a lane adds its word
// as it is to one total, and the product of the two halves of the word
// mixed with the stripe's key (a key that moves with the stripe's place) to
// another. So a change of any one word always changes the sum (its lane's
// first total moves by exactly the change), and a swap, a block moved or
// any other change of several words changes it but for a chance of about
// one in 2^64. It guards against accidents, not against someone forging
// bytes. The arithmetic is adds, XORs and 32-by-32-bit products, several
// lanes at a time in vector registers where the processor has them: two in
// SSE2 (every x86-64), four in AVX2 where the compiler can pick it at run
// time (GCC and clang), each well ahead of a word at a time, whose cost
// showed in the run of a long entry read back and stored (figures in
// bench/README.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor {

class Checksum {
public:
    static constexpr std::size_t stripe_size = 64;
    static constexpr std::size_t lane_count = stripe_size / 8;
    using Lanes = std::array<std::uint64_t, lane_count>;

    // What is compared: both totals of every lane with the last part-stripe
    // taken in, and the count of bytes, so that trailing zero bytes are not
    // free.
    struct Value {
        Lanes words{};
        Lanes products{};
        std::uint64_t size = 0;
        bool operator==(const Value&) const = default;
    };

    void add(const unsigned char* data, std::size_t size);
    [[nodiscard]] Value value() const;

private:
    Lanes words_{};
    Lanes products_{};
    std::uint64_t stripes_ = 0;
    std::array<unsigned char, stripe_size> pending_{};
    std::size_t pending_size_ = 0;
};

}  // namespace velmor
