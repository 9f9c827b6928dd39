// The read-back's CR dropping on one piece of the number file, alone: what
// the stream around it does with a CR at the piece's end and with a 0x1A is
// in number_file_test.cpp.
#include "number_file/read_back_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velmor {
namespace {

TEST(ReadBackTranslation, BlockTable) {
    const struct {
        std::string in;
        std::string out;
        bool ends_in_cr;
    } cases[] = {
        {"", "", false},
        {"12", "12", false},
        {"12\r\n", "12\n", false},
        {"1\r\n22\r\n333\r\n", "1\n22\n333\n", false},
        {"1\r2", "1\r2", false},
        {"\r\r\n", "\r\n", false},
        {"\r\r\r", "\r\r", true},
        {"12\r", "12", true},
        {"\r", "", true},
        {"\n\r\n\n", "\n\n\n", false},
        {"a\rb\r\nc\r", "a\rb\nc", true},
        {std::string(100, 'x') + "\r\n" + std::string(100, 'y') + "\r\n",
         std::string(100, 'x') + "\n" + std::string(100, 'y') + "\n", false},
        {std::string("\0\r\n\xFF\x1A\r\n", 7), std::string("\0\n\xFF\x1A\n", 5), false},
        // Past eight dropped CRs the runs move a word at a time.
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nabcdefghijklmnop\r\nq\rr\r\n\r",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\nabcdefghijklmnop\nq\rr\n", true},
    };
    for (const auto& c : cases) {
        std::string block = c.in;
        const ReadBackBlock result =
            translate_read_back_block(reinterpret_cast<unsigned char*>(block.data()), block.size());
        EXPECT_EQ(block.substr(0, result.kept), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(result.ends_in_cr, c.ends_in_cr) << testing::PrintToString(c.in);
    }
}

// Blocks of every mix of lines, lone CRs and CR LF pairs, long enough for
// the moves a word at a time after eight dropped CRs, against the rule
// applied byte by byte.
TEST(ReadBackTranslation, AgreesWithTheByteRuleOnRandomBlocks) {
    std::mt19937 gen(29);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r'};
    for (int round = 0; round < 20000; ++round) {
        std::string block(gen() % 120, 'x');
        for (char& c : block) {
            c = alphabet[gen() % sizeof alphabet];
        }
        std::string expected;
        bool ends_in_cr = false;
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (block[i] == '\r' && i + 1 == block.size()) {
                ends_in_cr = true;
            } else if (block[i] != '\r' || block[i + 1] != '\n') {
                expected += block[i];
            }
        }
        const std::string in = block;
        const ReadBackBlock result =
            translate_read_back_block(reinterpret_cast<unsigned char*>(block.data()), block.size());
        ASSERT_EQ(block.substr(0, result.kept), expected) << testing::PrintToString(in);
        ASSERT_EQ(result.ends_in_cr, ends_in_cr) << testing::PrintToString(in);
    }
}

}  // namespace
}  // namespace velmor
