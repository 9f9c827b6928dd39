// The checksum the number file keeps of the bytes it stores and of the
// bytes it reads back, to tell that the two are the same bytes. Fed in
// pieces of any size: where the pieces end never changes the sum. Eight
// 64-bit lanes take one word each of every 64-byte stripe: a lane adds the
// word as it is to its neighbour, and the product of the word's halves, each
// mixed with a key that moves with the stripe's place, to itself. So a
// change of any one word always changes the sum (its neighbour's total moves
// by exactly the change), and a swap, a block moved or any other change of
// several words changes it but for a chance of about one in 2^64. It guards
// against accidents, not against someone forging bytes. The arithmetic is
// all adds, XORs and 32-by-32-bit products, which compilers turn into
// vector code: on a 100 MB entry, the read-back and the capture each meet
// it once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor {

class Checksum {
public:
    static constexpr std::size_t stripe_size = 64;
    static constexpr std::size_t lane_count = stripe_size / 8;

    // What is compared: the lanes with the last part-stripe taken in, and
    // the count of bytes, so that trailing zero bytes are not free.
    struct Value {
        std::array<std::uint64_t, lane_count> lanes{};
        std::uint64_t size = 0;
        bool operator==(const Value&) const = default;
    };

    void add(const unsigned char* data, std::size_t size);
    [[nodiscard]] Value value() const;

private:
    std::array<std::uint64_t, lane_count> lanes_{};
    std::uint64_t stripes_ = 0;
    std::array<unsigned char, stripe_size> pending_{};
    std::size_t pending_size_ = 0;
};

}  // namespace velmor
