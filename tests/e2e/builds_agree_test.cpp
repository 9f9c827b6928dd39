// Two builds of the program, one run by the runner (velmor.exe under Wine)
// and the native reference from VELMOR_REFERENCE_PROGRAM, given the same
// standard input, leave the same bytes in the number file, on standard output
// and on standard error (but for the line end of the messages, each
// platform's own), with the same exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

std::string reference_program() {
    const char* p = std::getenv("VELMOR_REFERENCE_PROGRAM");
    return p == nullptr ? "" : p;
}

// A mixed input of a few hundred kilobytes: every kind of separator, signs,
// leading zeros, the limits of the number range and past them, entries that
// are not numbers, bytes above 0x7F, lines that straddle the 4096-byte
// blocks of the file, a long entry, and the end at a 0x1A byte.
std::string mixed_input() {
    static const char* const fixed[] = {"0",          "-0",          "+0",
                                        "007",        "-2147483648", "2147483647",
                                        "2147483648", "-2147483649", "99999999999999999999",
                                        "abc",        "1e5",         "0x10",
                                        "+",          "-",           "--5",
                                        "3.5",        "12abc",       "\xC3\xA9",
                                        "\xFF\x80",   "-12",         "+77"};
    static const char separators[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 32);
    };
    std::string input;
    while (input.size() < 300000) {
        const std::uint32_t pick = next() % 8;
        if (pick < 5) {
            input += std::to_string(static_cast<std::int32_t>(next()) >> (next() % 32));
        } else if (pick < 7) {
            input += fixed[next() % std::size(fixed)];
        } else {
            input += std::to_string(next() % 100000);
        }
        const std::uint32_t gap = 1 + next() % 3;
        for (std::uint32_t i = 0; i < gap; ++i) {
            input += separators[next() % std::size(separators)];
        }
    }
    input += std::string(5000, '8') + "\r\n42";
    return input +
           "\x1A"
           "99\n";
}

// Where two outputs first part, with a little of each around it: whole
// outputs run to hundreds of kilobytes.
std::string difference(const std::string& got, const std::string& expected) {
    if (got == expected) {
        return "";
    }
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "they part at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " / " +
           std::to_string(expected.size()) + ": got " + testing::PrintToString(got.substr(from, 80)) + ", expected " +
           testing::PrintToString(expected.substr(from, 80));
}

TEST(BuildsAgree, SameInputGivesTheSameBytes) {
    const std::string reference = reference_program();
    ASSERT_FALSE(reference.empty()) << "VELMOR_REFERENCE_PROGRAM names the build to compare with";
    ASSERT_TRUE(under_runner()) << "the program under test is the other build, run by VELMOR_RUNNER";
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"nothing", ""},
        {"two lines", "150 7\r\n"},
        {"entry at the end of input", "1\n2"},
        {"warnings", "abc 5\n2147483648 6\n3.5\n\xC3\xA9\n"},
        // The file's 4096th byte is the CR of a line end: read back, its LF
        // comes with the next piece, and a lost LF would shift the line
        // numbers of the warnings.
        {"line end across the first block", std::string(4095, '7') + "\nabc\n5\n"},
        {"mixed", mixed_input()},
    };
    for (const auto& c : cases) {
        TempDir native_dir;
        TempDir other_dir;
        Options native{.input = c.input, .program = reference};
        native.limits.file_size = 64 << 20;
        native.timeout = std::chrono::milliseconds(60000);
        Options other = native;
        other.program.clear();
        const Result expected = run(native_dir, native);
        const Result got = run(other_dir, other);
        ASSERT_TRUE(expected.exited && !expected.timed_out) << c.name << ": " << describe(expected);
        EXPECT_TRUE(got.exited && !got.timed_out) << c.name << ": " << describe(got);
        EXPECT_EQ(got.status, expected.status) << c.name;
        const std::string expected_file = native_dir.read("velmor.txt");
        EXPECT_FALSE(c.input.size() > 10 && expected_file.empty()) << c.name << ": the reference stored nothing";
        EXPECT_EQ(difference(other_dir.read("velmor.txt"), expected_file), "") << c.name << ": velmor.txt";
        EXPECT_EQ(difference(got.out, expected.out), "") << c.name << ": standard output";
        // Messages end with each platform's own line end.
        EXPECT_EQ(difference(got.err, message_lines(expected.err)), "") << c.name << ": standard error";
    }
}

}  // namespace
}  // namespace velmor::e2e
