// The number reader as a table: file content in, the sequence of reads out.
// "n" is a number, "?" a text that is not a whole number and "!" one out of
// range, each with its line and quoted excerpt.
#include "report/number_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_file.hpp"
#include "open_emptied.hpp"
#include "reference.hpp"
#include "report/eight_digits.hpp"

namespace velmor {
namespace {

// A read that found text instead of a number, as "<mark><line><excerpt>".
// (Built with += rather than operator+ to keep clear of a false -Wrestrict
// warning of GCC 12.)
std::string problem(char mark, const NumberRead& read, const Excerpt& excerpt) {
    std::string text(1, mark);
    text += std::to_string(read.line);
    char quoted[Excerpt::max_quoted];
    const auto size = static_cast<std::size_t>(excerpt.quote(quoted) - quoted);
    EXPECT_LE(size, Excerpt::max_quoted);
    text.append(quoted, size);
    return text;
}

std::vector<std::string> read_all(const std::string& content, std::size_t buffer, std::size_t most = 100) {
    auto state = std::make_shared<fakes::FakeFileState>();
    fakes::RecordingReporter said;
    NumberFile file(fakes::make_fake_file(state), said, buffer);
    state->bytes = content;
    file.open_unemptied("velmor.txt");
    NumberReader reader(file);
    std::vector<std::string> reads;
    for (std::size_t guard = 0; guard < most; ++guard) {
        const NumberRead read = reader.next();
        switch (read.kind) {
        case NumberRead::Kind::end:
            EXPECT_EQ(reader.next().kind, NumberRead::Kind::end) << "the reader keeps its end";
            return reads;
        case NumberRead::Kind::number:
            reads.push_back(std::to_string(read.value));
            break;
        case NumberRead::Kind::not_a_number:
            reads.push_back(problem('?', read, reader.excerpt()));
            break;
        case NumberRead::Kind::out_of_range:
            reads.push_back(problem('!', read, reader.excerpt()));
            break;
        }
    }
    ADD_FAILURE() << "the reader did not come to an end";
    return reads;
}

using Reads = std::vector<std::string>;

TEST(NumberReader, Table) {
    const std::string digits5000(5000, '7');
    std::string escaped_ones;
    for (int i = 0; i < 40; ++i) {
        escaped_ones += "\\x01";
    }
    const struct {
        std::string content;
        Reads reads;
    } cases[] = {
        {"", {}},
        {"\r\n\r\n", {}},
        {"150\r\n7\r\n", {"150", "7"}},
        {"007\r\n+12\r\n-0\r\n", {"7", "12", "0"}},
        {"2147483647\r\n-2147483648\r\n", {"2147483647", "-2147483648"}},
        {"2147483648\r\n6\r\n", {"!1\"2147483648\"", "6"}},
        {"-2147483649\r\n", {"!1\"-2147483649\""}},
        {"99999999999999999999\r\n1\r\n", {"!1\"99999999999999999999\"", "1"}},
        {digits5000 + "\r\n3\r\n", {"!1\"" + digits5000.substr(0, 40) + "...\"", "3"}},
        {"2147483648", {"!1\"2147483648\""}},
        // Text glued to a number out of range is part of the same bad entry:
        // one warning for the line, quoting all of it from the sign or first
        // digit.
        {"2147483648abc\r\n6\r\n", {"!1\"2147483648abc\"", "6"}},
        {"-2147483649x y\r\n", {"!1\"-2147483649x y\""}},
        {"+2147483648.5\r\n", {"!1\"+2147483648.5\""}},
        {"2147483648-5\r\n", {"!1\"2147483648-5\""}},
        {"1\r\n2147483648abc", {"1", "!2\"2147483648abc\""}},
        {digits5000 + "x\r\n", {"!1\"" + digits5000.substr(0, 40) + "...\""}},
        {"12abc\r\n", {"12", "?1\"abc\""}},
        {"3.5\r\n", {"3", "?1\".5\""}},
        {"1,000\r\n", {"1", "?1\",000\""}},
        {"0x42\r\n", {"0", "?1\"x42\""}},
        {"5-3\r\n", {"5", "-3"}},
        {"-\r\n4\r\n", {"?1\"-\"", "4"}},
        {"+\r\n", {"?1\"+\""}},
        {"--5\r\n", {"?1\"--5\""}},
        {"-", {"?1\"-\""}},
        {"abc\r\n5\r\n", {"?1\"abc\"", "5"}},
        {"1\t2\v3\f4\r5 6\n7\r\n", {"1", "2", "3", "4", "5", "6", "7"}},
        {"\x0E"
         "5\r\n\x08"
         "6\r\n",
         {"?1\"\\x0e5\"", "?2\"\\x086\""}},
        // The number at the very end of the data is read.
        {"8\r\n9", {"8", "9"}},
        {"\xE9\xFF\r\n2\r\n", {"?1\"\\xe9\\xff\"", "2"}},
        {"1\r\n\r\n\"q\\\"\r\n", {"1", "?3\"\\\"q\\\\\\\"\""}},
        {"1\r\n2\r\n3x y\r\n4\r\n", {"1", "2", "3", "?3\"x y\"", "4"}},
        {std::string("a\0b\r\n", 5), {"?1\"a\\x00b\""}},
        {"1\x1A"
         "2\r\n",
         {"1"}},
        // A bad line whose line feed is within the next eight bytes, with
        // more data behind it: the line is taken a word at a time, also into
        // an excerpt already cut.
        {"abcdefg\r\n12345678\r\n", {"?1\"abcdefg\"", "12345678"}},
        {"abcdefgh\r\n12345678\r\n", {"?1\"abcdefgh\"", "12345678"}},
        {"2147483648abc\r\n12345678\r\n", {"!1\"2147483648abc\"", "12345678"}},
        {digits5000 + "x\r\n12345678\r\n", {"!1\"" + digits5000.substr(0, 40) + "...\"", "12345678"}},
        // Whitespace other than a line feed belongs to the bad line; a cut
        // excerpt leaves the next one whole.
        {"abc\x0B"
         "d\r\n12345678\r\n",
         {"?1\"abc\\x0bd\"", "12345678"}},
        {digits5000 + "\r\nabc\r\n", {"!1\"" + digits5000.substr(0, 40) + "...\"", "?2\"abc\""}},
        // The longest excerpt: every byte of it escaped, and cut.
        {std::string(300, '\x01') + "\r\n", {"?1\"" + escaped_ones + "...\""}},
    };
    // The reader scans the stream's buffer a block at a time: where the
    // blocks end must never change what it reads.
    for (const std::size_t buffer : {1, 2, 3, 7, 4096}) {
        for (const auto& c : cases) {
            EXPECT_EQ(read_all(c.content, buffer), c.reads)
                << testing::PrintToString(c.content) << " buffer " << buffer;
        }
    }
}

TEST(NumberReader, DigitRunsOfEveryLengthAtEveryOffset) {
    // The digits are taken eight at a time where a block holds eight: runs
    // of 1 to 24 digits, with and without leading zeros and a sign, after 0
    // to 8 bytes of whitespace, against the digit-string comparison of the
    // reference, in blocks of several sizes.
    std::uint32_t r = 2024;
    std::string content;
    Reads expected;
    for (std::size_t length = 1; length <= 24; ++length) {
        for (const std::size_t zeros : {std::size_t{0}, std::size_t{1}, length / 2, length}) {
            for (const char* sign : {"", "-", "+"}) {
                std::string digits(zeros, '0');
                while (digits.size() < length) {
                    r = r * 1103515245U + 12345U;
                    digits += static_cast<char>('0' + (r >> 16) % 10);
                }
                content.append((r >> 8) % 9, ' ');
                content += sign;
                content += digits;
                content += "\r\n";
                const bool negative = sign[0] == '-';
                if (reference::digits_exceed(digits, negative ? "2147483648" : "2147483647")) {
                    std::string warning = "!";  // += for GCC 12's -Wrestrict, as above
                    warning += std::to_string(expected.size() + 1);
                    warning += '"';
                    warning += sign;
                    warning += digits;
                    warning += '"';
                    expected.push_back(warning);
                } else {
                    const long long magnitude = std::stoll(digits);
                    expected.push_back(std::to_string(negative ? -magnitude : magnitude));
                }
            }
        }
    }
    for (const std::size_t buffer : {1, 7, 8, 9, 13, 64, 4096}) {
        EXPECT_EQ(read_all(content, buffer, expected.size() + 1), expected) << "buffer " << buffer;
    }
}

TEST(NumberReader, BadLineSevenBytesBeforeTheEndOfARead) {
    // Eight CR LF lines fill a 4096-byte read up to its last seven bytes,
    // "abcdefg", and the bad line goes on with "5" in the next read. With
    // the eight CRs dropped, the byte behind the translated block is the
    // last line's stale LF: a skip that looked at eight bytes where seven
    // are left would end the line there, and report a 5 nobody typed.
    std::string content;
    for (int i = 0; i < 7; ++i) {
        content += "1\r\n";
    }
    content += std::string(4096 - 7 - content.size() - 2, '2') + "\r\n";
    ASSERT_EQ(content.size(), 4096U - 7);
    content += "abcdefg5\r\n3\r\n";
    const Reads expected = {
        "1", "1", "1", "1", "1", "1", "1", "!8\"" + std::string(40, '2') + "...\"", "?9\"abcdefg5\"", "3"};
    EXPECT_EQ(read_all(content, 4096), expected);
}

TEST(NumberReader, EightDigitsAtOnceAreTheirValue) {
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the word-at-a-time digits are for little-endian machines";
    }
    // Every run of the last five digits, every digit in every place, and a
    // stride across the rest of the 10^8 runs of eight digits; all of them
    // are checked by the exhaustive check (tests/unit/percent_exhaustive.cpp).
    std::vector<std::uint32_t> values;
    for (std::uint32_t value = 0; value < 100000; ++value) {
        values.push_back(value);
    }
    for (std::uint32_t place = 1; place < 100000000; place *= 10) {
        for (std::uint32_t digit = 1; digit <= 9; ++digit) {
            values.push_back(digit * place);
            values.push_back(99999999 - digit * place);
            values.push_back(12345678 % place + digit * place);
        }
    }
    for (std::uint32_t value = 0; value < 100000000; value += 99991) {
        values.push_back(value);
    }
    values.push_back(99999999);
    for (const std::uint32_t value : values) {
        unsigned char digits[8];
        for (int at = 7, rest = static_cast<int>(value); at >= 0; --at, rest /= 10) {
            digits[at] = static_cast<unsigned char>('0' + rest % 10);
        }
        const std::optional<std::uint32_t> got = eight_digits(digits);
        ASSERT_TRUE(got.has_value()) << value;
        ASSERT_EQ(*got, value);
    }
    // Every byte that is not a digit, in every place of a run of digits.
    for (int at = 0; at < 8; ++at) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned char run[8] = {'9', '8', '7', '6', '5', '4', '3', '2'};
            run[at] = static_cast<unsigned char>(byte);
            EXPECT_EQ(eight_digits(run).has_value(), byte >= '0' && byte <= '9') << "byte " << byte << " at " << at;
        }
    }
}

TEST(NumberReader, StreamThatFailedEarlierReadsNothing) {
    auto state = std::make_shared<fakes::FakeFileState>();
    state->open_error = OsError{EACCES};
    fakes::RecordingReporter said;
    NumberFile file(fakes::make_fake_file(state), said);
    fakes::open_emptied(file);
    file.rewind();
    NumberReader reader(file);
    EXPECT_EQ(reader.next().kind, NumberRead::Kind::end);
    EXPECT_EQ(reader.next().kind, NumberRead::Kind::end);
    EXPECT_TRUE(file.failed());
}

}  // namespace
}  // namespace velmor
