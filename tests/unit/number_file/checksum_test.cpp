// The number file's checksum: any one byte changed, two bytes swapped, a
// block moved, bytes added or dropped all change it, on short lines of
// digits as the file holds them and on random bytes; where the pieces it is
// fed in end never does.
#include "number_file/checksum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmor {
namespace {

Checksum::Value sum_of(const std::string& bytes, std::size_t piece = std::string::npos) {
    Checksum sum;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        sum.add(data + at, n);
        at += n;
    }
    return sum.value();
}

// Lines of digits with CR LF, as the capture stores them.
std::string lines(std::size_t count, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += std::to_string(gen() % 100000);
        bytes += "\r\n";
    }
    return bytes;
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(gen());
    }
    return bytes;
}

TEST(Checksum, EveryOneByteChangeIsSeen) {
    for (const std::string& base : {lines(40, 1), random_bytes(300, 2)}) {
        const auto before = sum_of(base);
        for (std::size_t at = 0; at < base.size(); ++at) {
            for (const unsigned char flip : {0x01, 0x10, 0x80, 0xFF}) {
                std::string changed = base;
                changed[at] = static_cast<char>(changed[at] ^ flip);
                EXPECT_NE(sum_of(changed), before) << "byte " << at << " ^ " << int{flip};
            }
        }
    }
}

TEST(Checksum, EverySwapOfTwoDifferentBytesIsSeen) {
    const std::string base = lines(30, 3);
    const auto before = sum_of(base);
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (std::size_t j = i + 1; j < base.size(); ++j) {
            if (base[i] == base[j]) {
                continue;
            }
            std::string swapped = base;
            std::swap(swapped[i], swapped[j]);
            EXPECT_NE(sum_of(swapped), before) << i << " <-> " << j;
        }
    }
}

TEST(Checksum, BlocksMovedAddedOrDroppedAreSeen) {
    // Whole stripes of 64 bytes among them, which a sum without the place
    // of each stripe would not see moved.
    const std::string base = random_bytes(1024, 4);
    const auto before = sum_of(base);
    const struct {
        std::size_t from, size, to;
    } moves[] = {{0, 64, 64}, {0, 64, 960}, {128, 128, 512}, {5, 17, 700}, {1000, 24, 0}, {64, 1, 63}, {0, 512, 512}};
    for (const auto& m : moves) {
        std::string rest = base;
        const std::string block = rest.substr(m.from, m.size);
        rest.erase(m.from, m.size);
        rest.insert(m.to, block);
        ASSERT_NE(rest, base);
        EXPECT_NE(sum_of(rest), before) << m.size << " bytes from " << m.from << " to " << m.to;
    }
    EXPECT_NE(sum_of(base + '\0'), before) << "a zero byte added";
    EXPECT_NE(sum_of(base + std::string(64, '\0')), before) << "a stripe of zeros added";
    EXPECT_NE(sum_of(base.substr(0, base.size() - 1)), before) << "the last byte dropped";
    EXPECT_NE(sum_of(""), sum_of(std::string(1, '\0')));
}

TEST(Checksum, SameSumWhereverThePiecesEnd) {
    const std::string bytes = lines(500, 5);
    const auto whole = sum_of(bytes);
    for (const std::size_t piece : {1, 2, 3, 7, 63, 64, 65, 100, 4096}) {
        EXPECT_EQ(sum_of(bytes, piece), whole) << "pieces of " << piece;
    }
    std::mt19937 gen(6);
    Checksum uneven;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(gen() % 200, bytes.size() - at);
        uneven.add(reinterpret_cast<const unsigned char*>(bytes.data()) + at, n);
        at += n;
    }
    EXPECT_EQ(uneven.value(), whole);
}

TEST(Checksum, RandomChangesAreSeen) {
    // Random files, each changed in a random way: bytes overwritten, a
    // range reversed, a block moved, the file cut or filled anew.
    std::mt19937 gen(7);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t size = 1 + gen() % 3000;
        const std::string base = round % 2 == 0 ? lines(size / 6 + 1, gen()) : random_bytes(size, gen());
        std::string changed = base;
        const std::size_t at = gen() % base.size();
        const std::size_t span = 1 + gen() % std::min<std::size_t>(base.size() - at, 200);
        switch (gen() % 5) {
        case 0:
            for (std::size_t k = 0; k < span; ++k) {
                changed[at + k] = static_cast<char>(gen());
            }
            break;
        case 1:
            std::reverse(changed.begin() + static_cast<std::ptrdiff_t>(at),
                         changed.begin() + static_cast<std::ptrdiff_t>(at + span));
            break;
        case 2: {
            const std::string block = changed.substr(at, span);
            changed.erase(at, span);
            changed.insert(gen() % (changed.size() + 1), block);
            break;
        }
        case 3:
            changed.resize(at);
            break;
        default:
            changed = lines(base.size() / 6 + 2, gen()).substr(0, base.size());
            break;
        }
        if (changed != base) {
            EXPECT_NE(sum_of(changed, 1 + gen() % 100), sum_of(base)) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace velmor
