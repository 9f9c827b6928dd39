// Entry capture from standard input to the number file: the input
// translation (CR dropped, 0x1A ends input) and the splitting into entries,
// as one table of inputs and the file bytes they leave, delivered whole and
// in pieces of every small size.
#include "capture/capture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostics.hpp"
#include "diagnostics/os_error.hpp"
#include "fake_file.hpp"
#include "message_lines.hpp"
#include "open_emptied.hpp"
#include "text/whitespace.hpp"

namespace velmor {
namespace {

using fakes::FakeFileState;
using fakes::StringSink;
using fakes::StringSource;

struct CaptureRun {
    std::string file_bytes;
    std::string messages;
    bool failed = false;
};

// The capture phase from `source` into a freshly opened number file on
// `state`, in blocks of `block` bytes.
CaptureRun capture_from(StringSource& source, const std::shared_ptr<FakeFileState>& state,
                        std::size_t block = TextInput::default_block_size) {
    StringSink errors;
    Diagnostics diag(errors);
    NumberFile file(fakes::make_fake_file(state), diag);
    fakes::open_emptied(file);
    TextInput input(source, diag, block);
    EntryBuffer entry;
    capture(input, file, entry);
    EXPECT_TRUE(input.eof());
    return {state->bytes, errors.bytes, diag.failed()};
}

CaptureRun capture_from(const std::string& input_bytes, std::size_t piece,
                        std::size_t block = TextInput::default_block_size) {
    StringSource source(input_bytes, piece);
    return capture_from(source, std::make_shared<FakeFileState>(), block);
}

TEST(Capture, StoresEveryEntryOnItsOwnLine) {
    const struct {
        std::string input;
        std::string file;
    } cases[] = {
        {"", ""},
        {" \t\n\n  \t", ""},
        {"12 34\n", "12\r\n34\r\n"},
        // An entry cut off by the end of input is stored too.
        {"12 34", "12\r\n34\r\n"},
        {"12 34 ", "12\r\n34\r\n"},
        {"abc\t1x\n-7 3.5\n", "abc\r\n1x\r\n-7\r\n3.5\r\n"},
        {"\t\t5   6\n\n\v\f7\n", "5\r\n6\r\n7\r\n"},
        {"12\r\n34\r\n", "12\r\n34\r\n"},
        {"1\r2\n", "12\r\n"},
        {"1\n2\n\x1A"
         "3\n",
         "1\r\n2\r\n"},
        {"1 2\x1A 3\n", "1\r\n2\r\n"},
        {"5\x1A\n", "5\r\n"},
        {"7 8\x1A"
         "9\n",
         "7\r\n8\r\n"},
        {"\xE9\xFF\n", "\xE9\xFF\r\n"},
        {std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
        {"\xA0"
         "5\n",
         "\xA0"
         "5\r\n"},
        {"\x85"
         "\n",
         "\x85\r\n"},
        // The control bytes on either side of tab..carriage return, and the
        // one below space, separate nothing.
        {"1\x08"
         "2\x0E"
         "3\x1F"
         "4 5\n",
         "1\x08"
         "2\x0E"
         "3\x1F"
         "4\r\n5\r\n"},
        {"\r\r\r", ""},
        {"\x1A", ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
            EXPECT_EQ(capture_from(c.input, piece).file_bytes, c.file)
                << testing::PrintToString(c.input) << " in pieces of " << piece;
        }
    }
}

TEST(Capture, LongEntryIsNotSplitWhereverBlocksEnd) {
    const std::string entry(10000, '9');
    for (const std::size_t block : {1, 7, 4096}) {
        EXPECT_EQ(capture_from(entry + "\n" + entry, 4096, block).file_bytes, entry + "\r\n" + entry + "\r\n");
    }
}

TEST(Capture, FailedReadEndsInputWithOneWordAndDropsTheEntryItCut) {
    // Standard input says its failure once, the moment the read fails; the
    // capture phase only ends. The entry being read when the read
    // fails is cut off where the failure came, not where it was typed to
    // end: it is not stored. Entries ended before it are, whatever the
    // pieces the input came in and wherever a 4096-byte block ends.
    const std::string block_less_4(4092, '7');
    const struct {
        const char* name;
        std::string input;  // then the read fails
        std::string file;
    } cases[] = {
        {"at once", "", ""},
        {"after an entry's first byte", "4 5", "4\r\n"},
        {"right after a separator", "4 5 ", "4\r\n5\r\n"},
        {"right after a line end", "4 5\r\n", "4\r\n5\r\n"},
        {"inside a long entry", "4 " + std::string(5000, '9'), "4\r\n"},
        {"at a block's end, inside an entry", block_less_4 + " 123", block_less_4 + "\r\n"},
        {"at a block's end, after a separator", block_less_4 + " 12\n", block_less_4 + "\r\n12\r\n"},
        {"after an entry across blocks", block_less_4 + " 12345678", block_less_4 + "\r\n"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            StringSource source(c.input, piece);
            source.fail_at_end();
            const CaptureRun r = capture_from(source, std::make_shared<FakeFileState>());
            EXPECT_EQ(r.file_bytes, c.file) << c.name << ", in pieces of " << piece;
            EXPECT_EQ(r.messages, testing_support::message_lines(
                                      "velmor: cannot read standard input: " + describe(OsError{EIO}) + "\n"))
                << c.name;
            EXPECT_TRUE(r.failed) << c.name;
        }
    }
}

TEST(Capture, ReadsInputToItsEndAfterTheFileFailsAndReportsOnce) {
    auto state = std::make_shared<FakeFileState>();
    state->write_plan = [](int call, std::size_t n) {
        return call >= 2 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(n);
    };
    StringSource source("1 2 3 4\n", 1);
    const CaptureRun r = capture_from(source, state);
    EXPECT_EQ(r.file_bytes, "1\r\n");
    EXPECT_EQ(r.messages,
              testing_support::message_lines("velmor: cannot write velmor.txt: " + describe(OsError{ENOSPC}) + "\n"));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(source.reads(), 9) << "all eight bytes and the end were read";
}

TEST(EntryExtraction, LeavesTheEntryAloneWhenInputEndsFirst) {
    StringSource source("  \n");
    fakes::RecordingReporter said;
    TextInput input(source, said);
    EntryBuffer entry;
    const unsigned char before[] = {'b', 'e', 'f', 'o', 'r', 'e'};
    entry.append(before, sizeof before);
    EXPECT_EQ(extract_entry(input, entry), std::nullopt);
    EXPECT_EQ(entry.view(), "before");
    EXPECT_TRUE(input.eof());
}

TEST(EntryExtraction, EntryCutByEndOfInputIsAnEntry) {
    StringSource source("42");
    fakes::RecordingReporter said;
    TextInput input(source, said);
    EntryBuffer entry;
    EXPECT_EQ(extract_entry(input, entry), "42");
    EXPECT_TRUE(input.eof());
}

TEST(EntryExtraction, EntryCutByAFailedReadIsNoEntry) {
    // As when the input ends before an entry: no entry.
    StringSource source("42");
    source.fail_at_end();
    fakes::RecordingReporter said;
    TextInput input(source, said);
    EntryBuffer entry;
    EXPECT_EQ(extract_entry(input, entry), std::nullopt);
    EXPECT_TRUE(input.eof());
}

TEST(EntryExtraction, WhitespaceScanFindsTheFirstSeparatorByteByByte) {
    // Every byte value at every place of runs of every length up to nine
    // words (past a four-word step and the words around it), among bytes on
    // both sides of the word test's bound.
    for (const unsigned char filler : {'a', '!', '\x7F', '\x80', '\xFF', '\x01', '\x21'}) {
        for (std::size_t length = 0; length <= 72; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (unsigned value = 0; value < 256; ++value) {
                    std::vector<unsigned char> run(length, filler);
                    if (at < length) {
                        run[at] = static_cast<unsigned char>(value);
                    }
                    std::size_t expected = 0;
                    while (expected < length && !is_whitespace(run[expected])) {
                        ++expected;
                    }
                    const unsigned char* const first = run.data();
                    ASSERT_EQ(static_cast<std::size_t>(find_whitespace(first, first + length) - first), expected)
                        << "filler " << unsigned{filler} << ", length " << length << ", byte " << value << " at " << at;
                }
            }
        }
    }
}

TEST(EntryExtraction, EntryKeepsItsBytesAsItGrows) {
    // Pieces of every size from nothing to past the first block, over many
    // growths, with every byte value.
    EntryBuffer entry;
    std::string expected;
    std::vector<unsigned char> piece;
    for (std::size_t size = 0; expected.size() < (std::size_t{1} << 21); size = (size * 7 + 3) % 9001) {
        piece.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            piece[i] = static_cast<unsigned char>(expected.size() + i);
        }
        entry.append(piece.data(), size);
        expected.append(piece.begin(), piece.end());
        ASSERT_EQ(entry.view().size(), expected.size());
    }
    EXPECT_TRUE(entry.view() == expected);
    entry.clear();
    entry.append(nullptr, 0);
    EXPECT_EQ(entry.view(), "");
}

TEST(EntryExtraction, WhitespaceScanFindsTheFirstSeparatorAmongTwoMarkedBytes) {
    // Two bytes of the values around the word test's bound at every pair of
    // places in runs of up to three words: a control byte that separates
    // nothing before the separator, and a borrow from one below the bound
    // into its neighbour, must not hide or invent a separator.
    const unsigned char marks[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x1F, 0x20, 0x21, 0x22, 0x7F, 0x80, 0xFF};
    for (std::size_t length = 2; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (std::size_t second = at + 1; second < length; ++second) {
                for (const unsigned char a : marks) {
                    for (const unsigned char b : marks) {
                        std::vector<unsigned char> run(length, 'a');
                        run[at] = a;
                        run[second] = b;
                        std::size_t expected = 0;
                        while (expected < length && !is_whitespace(run[expected])) {
                            ++expected;
                        }
                        const unsigned char* const first = run.data();
                        ASSERT_EQ(static_cast<std::size_t>(find_whitespace(first, first + length) - first), expected)
                            << "length " << length << ", " << unsigned{a} << " at " << at << ", " << unsigned{b}
                            << " at " << second;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmor
