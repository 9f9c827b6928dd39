// The number file's checksum; see checksum.hpp.
#include "number_file/checksum.hpp"

#include <algorithm>
#include <cstring>

#include "byte_words.hpp"

namespace velmor {

namespace {

using Lanes = std::array<std::uint64_t, Checksum::lane_count>;

// Any odd, well-mixed constants do: the fractional digits of pi.
constexpr Lanes keys = {0x243F6A8885A308D3, 0x13198A2E03707344, 0xA4093822299F31D0, 0x082EFA98EC4E6C89,
                        0x452821E638D01377, 0xBE5466CF34E90C6C, 0xC0AC29B7C97C50DD, 0x3F84D5B5B5470917};
// The step of the keys from one stripe to the next (2^64 / golden ratio).
constexpr std::uint64_t key_step = 0x9E3779B97F4A7C15;

// One stripe at `bytes` into the lanes, for the stripe numbered `place`.
// The loop over the lanes is the part that is turned into vector code.
void take_stripe(Lanes& lanes, const unsigned char* bytes, std::uint64_t place) {
    const std::uint64_t shift = place * key_step;
    for (std::size_t i = 0; i < Checksum::lane_count; ++i) {
        const std::uint64_t word = byte_words::load(bytes + 8 * i);
        const std::uint64_t mixed = word ^ (keys[i] + shift);
        lanes[i ^ 1] += word;
        lanes[i] += (mixed & 0xFFFFFFFF) * (mixed >> 32);
    }
}

}  // namespace

void Checksum::add(const unsigned char* data, std::size_t size) {
    if (pending_size_ > 0) {
        const std::size_t n = std::min(size, stripe_size - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, n);
        pending_size_ += n;
        data += n;
        size -= n;
        if (pending_size_ < stripe_size) {
            return;
        }
        take_stripe(lanes_, pending_.data(), stripes_++);
        pending_size_ = 0;
    }
    for (; size >= stripe_size; data += stripe_size, size -= stripe_size) {
        take_stripe(lanes_, data, stripes_++);
    }
    if (size > 0) {
        std::memcpy(pending_.data(), data, size);
        pending_size_ = size;
    }
}

Checksum::Value Checksum::value() const {
    Value value;
    value.lanes = lanes_;
    value.size = stripes_ * stripe_size + pending_size_;
    if (pending_size_ > 0) {
        std::array<unsigned char, stripe_size> last{};
        std::memcpy(last.data(), pending_.data(), pending_size_);
        take_stripe(value.lanes, last.data(), stripes_);
    }
    return value;
}

}  // namespace velmor
