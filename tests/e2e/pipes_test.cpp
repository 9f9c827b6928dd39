// The whole program through pipes and files: standard input bytes in, the
// exact bytes of the number file, of standard output and standard error,
// and the exit status out.
#include <sys/stat.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

// poll(2) as the C library makes it (glibc on x86-64: poll; elsewhere ppoll).
#ifdef SYS_poll
constexpr long poll_call = SYS_poll;
#else
constexpr long poll_call = SYS_ppoll;
#endif

TEST(Pipes, StoresAndReportsEachEntry) {
    const struct {
        std::string input;
        std::string file;
        std::string out;
    } cases[] = {
        {"", "", ""},
        {"150 7\n", "150\r\n7\r\n", "150  30\r\n7  1.4\r\n"},
        {"150\r\n7\r\n", "150\r\n7\r\n", "150  30\r\n7  1.4\r\n"},
        {"12 34", "12\r\n34\r\n", "12  2.4\r\n34  6.8\r\n"},
        {"1\n2\n\x1A"
         "3\n",
         "1\r\n2\r\n", "1  0.2\r\n2  0.4\r\n"},
        {"007 +12 -0\n", "007\r\n+12\r\n-0\r\n", "7  1.4\r\n12  2.4\r\n0  0\r\n"},
        {"2147483647 -2147483648\n", "2147483647\r\n-2147483648\r\n",
         "2147483647  4.29497e+08\r\n-2147483648  -4.29497e+08\r\n"},
        {"999999 4999997 4999998 6172825 6172875\n", "999999\r\n4999997\r\n4999998\r\n6172825\r\n6172875\r\n",
         "999999  200000\r\n4999997  999999\r\n4999998  1e+06\r\n6172825  1.23456e+06\r\n6172875  1.23458e+06\r\n"},
        {"\xC3\xA9 5\n", "\xC3\xA9\r\n5\r\n", "5  1\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Result r = run(dir, {.input = c.input});
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(dir.read("velmor.txt"), c.file) << testing::PrintToString(c.input);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.input);
    }
}

TEST(Pipes, WarnsAboutEntriesThatAreNotWholeNumbers) {
    // The last entry makes the longest warning: its excerpt all escaped, and
    // cut.
    std::string escaped_ones;
    for (int i = 0; i < 40; ++i) {
        escaped_ones += "\\x01";
    }
    TempDir dir;
    const Result r = run(dir, {.input = "abc 5\n2147483648 6\n3.5\n" + std::string(300, '\x01') + "\n"});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "5  1\r\n6  1.2\r\n3  0.6\r\n");
    EXPECT_EQ(r.err, message_lines("velmor: velmor.txt line 1: not a whole number: \"abc\"\n"
                                   "velmor: velmor.txt line 3: out of range: \"2147483648\"\n"
                                   "velmor: velmor.txt line 5: not a whole number: \".5\"\n"
                                   "velmor: velmor.txt line 6: not a whole number: \"" +
                                   escaped_ones + "...\"\n"));
}

TEST(Pipes, OldContentOfTheFileIsGone) {
    TempDir dir;
    dir.write("velmor.txt", "999\r\n888\r\n777\r\n666\r\n");
    const Result r = run(dir, {.input = "5\n"});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n");
    EXPECT_EQ(r.out, "5  1\r\n");
}

TEST(Pipes, NewFileIsReadableAndWritableAsTheUmaskAllows) {
    if (under_runner()) {
        GTEST_SKIP() << "the mode bits of a file made under " << *runner() << " are its own";
    }
    TempDir dir;
    const Result r = run(dir, {.input = "5\n"});
    EXPECT_EQ(r.status, 0) << describe(r);
    const mode_t mask = umask(0);
    umask(mask);
    struct stat file{};
    ASSERT_EQ(stat((dir / "velmor.txt").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0666 & ~mask);
}

TEST(Pipes, ArgumentsAreIgnored) {
    TempDir dir;
    const Result r = run(dir, {.input = "10\n", .args = {"--help", "-v", "other.txt", ""}});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "10  2\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
}

// --help or --version on its own answers on standard output and leaves
// velmor.txt as it was (missing or not), reading no input.
TEST(Pipes, HelpAndVersionAnswerAndTouchNoFile) {
    const struct {
        const char* option;
        std::string out_start;
        bool whole;
    } cases[] = {
        {"--help", "Usage: velmor [--help", false},
        {"--version", "velmor " VELMOR_EXPECTED_VERSION "\r\n", true},
    };
    for (const auto& c : cases) {
        for (const bool file_there : {false, true}) {
            TempDir dir;
            if (file_there) {
                dir.write("velmor.txt", "999\r\n88");
            }
            const Result r = run(dir, {.input = "5\n", .args = {c.option}});
            EXPECT_TRUE(r.exited && r.status == 0) << c.option << ": " << describe(r);
            EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start) << c.option;
            if (c.whole) {
                EXPECT_EQ(r.out, c.out_start) << c.option;
            }
            EXPECT_NE(r.out.find("velmor"), std::string::npos) << c.option;
            EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n") << c.option;
            for (std::size_t at = r.out.find('\n'); at != std::string::npos; at = r.out.find('\n', at + 1)) {
                EXPECT_TRUE(at > 0 && r.out[at - 1] == '\r') << c.option << ": a line feed without CR at " << at;
            }
            EXPECT_EQ(r.err, "") << c.option;
            EXPECT_EQ(std::filesystem::exists(dir / "velmor.txt"), file_there) << c.option;
            if (file_there) {
                EXPECT_EQ(dir.read("velmor.txt"), "999\r\n88") << c.option;
            }
        }
    }
}

TEST(Pipes, LongEntryIsStoredWhole) {
    TempDir dir;
    const std::string entry(5000, '4');
    const Result r = run(dir, {.input = entry + "\n1\n"});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), entry + "\r\n1\r\n");
    EXPECT_EQ(r.out, "1  0.2\r\n");
    EXPECT_EQ(r.err, message_lines("velmor: velmor.txt line 1: out of range: \"" + entry.substr(0, 40) + "...\"\n"));
}

TEST(Pipes, ReportAppendedToTheFileIsNotReadBack) {
    // velmor | tee -a velmor.txt: each report line lands at the end of the
    // file while it is read back, where the same-file check cannot see it
    // (a pipe; also a second mount of the directory). The read-back ends
    // with the bytes this run stored, so the report is finite and whole.
    TempDir dir;
    std::string input;
    std::string report;
    for (int i = 1; i <= 20000; ++i) {
        input += std::to_string(i) + "\n";
        report += std::to_string(i) + "  " +
                  (i % 5 == 0 ? std::to_string(i / 5) : std::to_string(i / 5) + "." + std::to_string(i % 5 * 2)) +
                  "\r\n";
    }
    Options options{.input = input, .output_kind = Stream::pipe};
    options.output_reader.append_to = dir / "velmor.txt";
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out.size(), report.size());
    EXPECT_TRUE(r.out == report) << "the report, line for line";
}

TEST(Pipes, WriteOverTheStoredBytesWhileTheReportRunsIsSaid) {
    // Another program writes over velmor.txt once the report has begun.
    // Ahead of the read-back (the report fills the pipe, so the program
    // waits, having read back little of the file): in place, size and name
    // unchanged, or emptied and filled anew with more bytes than stored,
    // which alone would pass for an append. Behind it, when all was read
    // back (a pipe of 4096 bytes holds half the report): cat > velmor.txt
    // on the report. Each is said after the report lines, status 1. (A
    // read-back that comes between the emptying and the new bytes meets a
    // file cut short: said so.)
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build's sharing mode keeps other Windows programs from writing the file, "
                        "but not the Linux calls of this test";
    }
    const auto numbers = [](int first, int count) {
        std::string text;
        for (int i = first; i < first + count; ++i) {
            text += std::to_string(i) + "\n";
        }
        return text;
    };
    std::string filled_anew;
    for (int i = 9000001; i <= 9030000; ++i) {
        filled_anew += std::to_string(i) + "\r\n";
    }
    const struct {
        const char* name;
        std::string input;
        int capacity;
        off_t at;
        std::string bytes;
        bool empty_first;
        const char* what;
    } cases[] = {
        {"a digit written over ahead", numbers(100000, 30000), 0, 200000, "9", false, "overwritten"},
        {"emptied and filled anew ahead", numbers(100000, 30000), 0, 0, filled_anew, true, "overwritten|truncated"},
        {"the report written over behind", numbers(1, 1300), 4096, 0, "1  0.2\r\n2  0.4\r\n", false, "overwritten"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Options options{.input = c.input, .output_kind = Stream::pipe};
        options.output_reader.capacity = c.capacity;
        options.output_reader.write_over = dir / "velmor.txt";
        options.output_reader.write_at = c.at;
        options.output_reader.write_bytes = c.bytes;
        options.output_reader.empty_first = c.empty_first;
        options.output_reader.after_tick = true;
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited && r.status == 1) << c.name << ": " << describe(r);
        const std::string said = "velmor: velmor.txt: changed by another program during the run: ";
        const std::string what = c.what;
        const bool overwritten = r.err == message_lines(said + "overwritten\n");
        const bool truncated = r.err == message_lines(said + "truncated\n");
        EXPECT_TRUE(overwritten || (truncated && what.ends_with("|truncated"))) << c.name << ": " << r.err;
        EXPECT_NE(r.out, "") << c.name << ": the report lines come before the message";
    }
}

TEST(Pipes, EveryEntryIsOnDiskWhileInputIsStillOpen) {
    TempDir dir;
    Process process(dir, {});
    process.send("1 2\n");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "1\r\n2\r\n"; }));
    process.send("-3\t");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "1\r\n2\r\n-3\r\n"; }));
    process.close_input();
    const Result r = process.wait();
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "1  0.2\r\n2  0.4\r\n-3  -0.6\r\n");
}

TEST(Pipes, NonBlockingStandardInputWaitsForMore) {
    // A parent may leave O_NONBLOCK on the pipe: a read that would block is
    // not the end of input, so the entries typed after a pause are stored.
    TempDir dir;
    Process process(dir, {.nonblocking_input = true});
    process.send("1 2 ");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "1\r\n2\r\n"; }));
    process.send("3 4\n");
    process.close_input();
    const Result r = process.wait();
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n2\r\n3\r\n4\r\n");
    EXPECT_EQ(r.out, "1  0.2\r\n2  0.4\r\n3  0.6\r\n4  0.8\r\n");
    EXPECT_EQ(r.err, "");
}

TEST(Pipes, NonBlockingStandardOutputAndErrorAreWaitedOut) {
    // A parent may leave O_NONBLOCK on the pipe the report or the warnings
    // go to, and read it late and slowly: a write that would block is
    // waited out, never taken for a failure (standard output) or dropped
    // without a word (standard error). Every line arrives.
    std::string numbers;
    std::string report;
    std::string words;
    std::string warnings;
    for (int i = 1; i <= 20000; ++i) {
        const std::string n = std::to_string(i);
        numbers.append(std::to_string(i * 5)).append("\n");
        report.append(std::to_string(i * 5)).append("  ").append(n).append("\r\n");
    }
    for (int i = 1; i <= 5000; ++i) {
        const std::string n = std::to_string(i);
        words.append("w").append(n).append("\n");
        warnings.append("velmor: velmor.txt line ")
            .append(n)
            .append(": not a whole number: \"w")
            .append(n)
            .append("\"\n");
    }
    for (const bool output : {true, false}) {
        const char* const name = output ? "standard output" : "standard error";
        TempDir dir;
        dir.write("input", output ? numbers : words);
        // The reader comes late, once the program has filled the pipe and
        // waits for room in it (a write said EAGAIN), and reads slowly.
        std::promise<void> reader_starts;
        const PipeReader late_and_slow{.piece = 4096,
                                       .pause = std::chrono::milliseconds(1),
                                       .nonblocking = true,
                                       .start = reader_starts.get_future().share()};
        Options options{.input_kind = Stream::file, .input_path = "input"};
        if (output) {
            options.output_kind = Stream::pipe;
            options.output_reader = late_and_slow;
        } else {
            options.error_kind = Stream::pipe;
            options.error_reader = late_and_slow;
        }
        Process process(dir, options);
        // The POSIX build shows its wait: blocked in poll(2) on one
        // descriptor (standard input is a file, so the pipe's).
        const bool waited = eventually([&] {
            return process.pipe_full(output ? 1 : 2) &&
                   (under_runner() ||
                    blocked_in(process.pid(), poll_call, [](const SystemCall& call) { return call.args[1] == 1; }));
        });
        reader_starts.set_value();
        const Result r = process.wait();
        EXPECT_TRUE(waited) << name << ": never waited in poll(2) for the full pipe";
        EXPECT_TRUE(r.exited && r.status == 0) << name << ": " << describe(r);
        EXPECT_EQ(r.out.size(), output ? report.size() : 0U) << name;
        EXPECT_TRUE(r.out == (output ? report : "")) << name;
        const std::string expected_err = output ? "" : message_lines(warnings);
        EXPECT_EQ(r.err.size(), expected_err.size()) << name;
        EXPECT_TRUE(r.err == expected_err) << name;
    }
}

TEST(Pipes, StandardInputFromAnEmptyFile) {
    TempDir dir;
    const Result r = run(dir, {.input_kind = Stream::file});
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(std::filesystem::exists(dir / "velmor.txt"));
    EXPECT_EQ(dir.read("velmor.txt"), "");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace velmor::e2e
