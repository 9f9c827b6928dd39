// The text layers over the raw standard streams: input translation (CR
// dropped, 0x1A ends input for good) and text-mode output (LF leaves as CR
// LF; a failed write fails the stream once and for all).
#include <gtest/gtest.h>

#include <string>

#include "fake_file.hpp"
#include "standard_streams/text_input.hpp"
#include "standard_streams/text_output.hpp"

namespace velmor {
namespace {

using fakes::StringSink;
using fakes::StringSource;

std::string drain(TextInput& input) {
    std::string out;
    for (auto bytes = input.available(); !bytes.empty(); bytes = input.available()) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        input.consume(bytes.size());
    }
    return out;
}

TEST(InputTranslation, BlockTable) {
    const struct {
        std::string in;
        std::string out;
        bool stopped;
    } cases[] = {
        {"", "", false},
        {"12\r\n", "12\n", false},
        {"1\r2", "12", false},
        {"\r\r", "", false},
        {"a\x1A"
         "b",
         "a", true},
        {"\x1A", "", true},
        {"\r\x1A\r", "", true},
        {"\xFF\x85\xA0", "\xFF\x85\xA0", false},
    };
    for (const auto& c : cases) {
        std::string block = c.in;
        const auto result = translate_input_block(reinterpret_cast<unsigned char*>(block.data()), block.size());
        EXPECT_EQ(block.substr(0, result.kept), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(result.stopped, c.stopped) << testing::PrintToString(c.in);
    }
}

TEST(InputTranslation, SubstituteEndsInputForGoodWhateverTheBlocks) {
    for (const std::size_t block : {1, 2, 4096}) {
        StringSource source(
            "1\r\n2\x1A"
            "3\n4\n");
        fakes::RecordingReporter input_said;
        TextInput input(source, input_said, block);
        EXPECT_EQ(drain(input), "1\n2");
        const int reads = source.reads();
        EXPECT_TRUE(input.available().empty());
        EXPECT_EQ(source.reads(), reads) << "nothing is read after the 0x1A";
    }
}

TEST(InputTranslation, ReadsInBlocksOfTheGivenSize) {
    StringSource source(std::string(10000, 'x'));
    fakes::RecordingReporter input_said;
    TextInput input(source, input_said);
    EXPECT_EQ(drain(input).size(), 10000U);
    EXPECT_EQ(source.reads(), 4);  // 4096 + 4096 + 1808 + the empty read
}

TEST(InputTranslation, FailedReadEndsInputAndIsSaidOnce) {
    StringSource source("4 5");
    source.fail_at_end();
    fakes::RecordingReporter input_said;
    TextInput input(source, input_said);
    EXPECT_EQ(drain(input), "4 5") << "what came before the failure";
    const auto error = input_said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "read");
    EXPECT_EQ(error->why.error.code, EIO);
    EXPECT_FALSE(error->cut_back.has_value());
    EXPECT_FALSE(input_said.take().has_value()) << "no second message";
    EXPECT_TRUE(input.available().empty()) << "the input stays ended";

    StringSource ends("4 5");
    fakes::RecordingReporter plain_said;
    TextInput plain(ends, plain_said);
    EXPECT_EQ(drain(plain), "4 5");
    EXPECT_FALSE(plain_said.take().has_value()) << "the end of input is no failure";
}

TEST(TextOutput, LineFeedsLeaveAsCrLf) {
    StringSink sink;
    fakes::RecordingReporter out_said;
    TextOutput out(sink, out_said);
    out.write("150  30\n");
    out.write("a\nb\n\n");
    out.write("c");  // no line end of its own: none is added
    out.flush();
    EXPECT_EQ(sink.bytes, "150  30\r\na\r\nb\r\n\r\nc");
    EXPECT_EQ(sink.writes, 1);
}

TEST(TextOutput, FlushHandsOverWhateverIsPending) {
    // Nothing pending is no write; a single byte is a write like any other.
    for (const std::string& text : {std::string(), std::string("x"), std::string("xy")}) {
        StringSink sink;
        fakes::RecordingReporter out_said;
        TextOutput out(sink, out_said);
        out.write(text);
        out.flush();
        EXPECT_EQ(sink.bytes, text);
        EXPECT_EQ(sink.writes, text.empty() ? 0 : 1) << text.size() << " bytes";
    }
}

TEST(TextOutput, LongTextIsWrittenWhole) {
    StringSink sink;
    fakes::RecordingReporter out_said;
    TextOutput out(sink, out_said);
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "x\n";
    }
    // A run longer than the buffer, and line ends on both sides of it.
    text += std::string(10000, 'y') + "\n\n";
    out.write(text);
    out.flush();
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        expected += "x\r\n";
    }
    expected += std::string(10000, 'y') + "\r\n\r\n";
    EXPECT_EQ(sink.bytes, expected);
}

TEST(TextOutput, ShortWritesAreOfferedAgainAndASinkThatTakesNothingFails) {
    // Offered again and again, a sink that takes nothing would take nothing
    // for ever: it fails the stream, with no reason from the system.
    const struct {
        std::size_t max_take;
        std::string bytes;
        int writes;
        bool failed;
    } cases[] = {
        {3, "150  30\r\n", 3, false},
        {4, "150  30\r\n", 3, false},
        {0, "", 1, true},
    };
    for (const auto& c : cases) {
        StringSink sink;
        sink.max_take = c.max_take;
        fakes::RecordingReporter out_said;
        TextOutput out(sink, out_said);
        out.write("150  30\n");
        out.flush();
        EXPECT_EQ(sink.bytes, c.bytes) << c.max_take;
        EXPECT_EQ(sink.writes, c.writes) << c.max_take;
        const auto error = out_said.take();
        EXPECT_EQ(error.has_value(), c.failed) << c.max_take;
        if (error) {
            EXPECT_EQ(error->step, "write") << c.max_take;
            EXPECT_EQ(error->why.kind, Reason::Kind::took_nothing) << "the system accepted no bytes";
        }
    }
}

TEST(TextOutput, WriteLineIsWriteWithALineFeed) {
    // Lines of every length around what is left of the buffer, so that the
    // line and its end fall on both sides of a flush: the same bytes and
    // the same writes as write() with the line feed.
    for (const std::size_t before : {std::size_t{0}, std::size_t{4090}, std::size_t{4093}, std::size_t{4094}}) {
        for (const std::size_t length : {0, 1, 2, 3, 5, 4096, 5000}) {
            const std::string text(length, 'z');
            StringSink line_sink;
            StringSink plain_sink;
            fakes::RecordingReporter line_out_said;
            TextOutput line_out(line_sink, line_out_said);
            fakes::RecordingReporter plain_out_said;
            TextOutput plain_out(plain_sink, plain_out_said);
            line_out.write(std::string(before, 'a'));
            plain_out.write(std::string(before, 'a'));
            line_out.write_line(text);
            plain_out.write(text + "\n");
            line_out.flush();
            plain_out.flush();
            EXPECT_EQ(line_sink.bytes, plain_sink.bytes) << before << " then " << length;
            EXPECT_EQ(line_sink.writes, plain_sink.writes) << before << " then " << length;
        }
    }
}

TEST(TextOutput, FailedWriteFailsTheStreamAndIsSaidOnce) {
    StringSink sink;
    sink.fail_from_write = 2;
    fakes::RecordingReporter out_said;
    TextOutput out(sink, out_said);
    out.write("1\n");
    out.flush();
    EXPECT_FALSE(out_said.take().has_value());
    out.write("2\n");
    out.flush();
    EXPECT_EQ(out_said.take()->why.error.code, EPIPE);
    EXPECT_FALSE(out_said.take().has_value());
    out.write("3\n");
    out.flush();
    EXPECT_EQ(sink.writes, 2) << "a failed stream writes nothing more";
    EXPECT_EQ(sink.bytes, "1\r\n");
}

}  // namespace
}  // namespace velmor
