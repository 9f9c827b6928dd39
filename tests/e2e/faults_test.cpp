// Faults from outside: a number file that cannot be opened or written,
// standard streams that are closed, full or a pipe without a reader. Each failure gives one message
// naming the file or stream and status 1, and the run still reads its input
// to the end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

// The operating system's reason for a failure as the program words it: the
// C library's text in the native program; in the Windows build, which runs
// under Wine, Wine's text for the Windows error that stands for it.
std::string reason(int posix_error, const char* wine_text) {
    return under_runner() ? wine_text : std::strerror(posix_error);
}

TEST(Faults, NumberFileThatIsADirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir / "velmor.txt");
    dir.write("velmor.txt/kept", "x");
    const Result r = run(dir, {.input = "1 2 3\n"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, "velmor: velmor.txt: " + reason(EISDIR, "Access denied") + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt/kept"), "x");
}

TEST(Faults, FullDiskKeepsEveryCompletedLine) {
    TempDir dir;
    if (under_runner()) {
        // Wine starts its wineserver when none is running, and one started
        // under the file size limit dies of it. A run just before keeps one
        // running for the limited run.
        run(dir, {});
    }
    std::string input;
    for (int i = 0; i < 100; ++i) {
        input += std::to_string(1000 + i) + "\n";  // lines of 6 bytes
    }
    Options options{.input = input};
    options.limits.file_size = 100;
    options.limits.ignore_sigxfsz = true;
    const Result r = run(dir, options);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, "velmor: velmor.txt: " + reason(EFBIG, "General failure") + "\n");
    const std::string file = dir.read("velmor.txt");
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        expected += std::to_string(1000 + i) + "\r\n";
    }
    EXPECT_EQ(file, expected.substr(0, 100)) << "the file is the part that fitted";
}

TEST(Faults, ClosedStandardStreams) {
    const struct {
        const char* name;
        Stream in, out, err;
        int status;
        std::string file;
        std::string message;
    } cases[] = {
        // A closed standard input reads as the end of input, silently; the
        // number file must not be read as if it were standard input.
        {"input", Stream::closed, Stream::file, Stream::file, 0, "", ""},
        // Report lines must never land in the number file.
        {"output", Stream::pipe, Stream::closed, Stream::file, 1, "5\r\n6\r\n",
         "velmor: standard output: " + reason(EBADF, "Invalid handle") + "\n"},
        {"error", Stream::pipe, Stream::file, Stream::closed, 0, "5\r\n6\r\n", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Result r =
            run(dir, {.input = "5 6\n", .input_kind = c.in, .output_kind = c.out, .error_kind = c.err});
        EXPECT_TRUE(r.exited) << c.name << ": " << describe(r);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << describe(r);
        EXPECT_EQ(dir.read("velmor.txt"), c.file) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
    }
}

TEST(Faults, StandardOutputOnAFullDevice) {
    TempDir dir;
    const Result r = run(dir, {.input = "5 6\n", .output_path = "/dev/full"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, "velmor: standard output: " + reason(ENOSPC, "Disk full") + "\n");
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

TEST(Faults, StandardOutputToAPipeWhoseReaderHasGone) {
    // With SIGPIPE ignored, as some parents leave it, the write fails with
    // EPIPE and is reported like any other failure of standard output.
    TempDir dir;
    const Result r =
        run(dir, {.input = "5 6\n", .output_kind = Stream::broken_pipe, .ignore_sigpipe = true});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, "velmor: standard output: " + reason(EPIPE, "Pipe not connected") + "\n");
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

TEST(Faults, DefaultSigpipeEndsTheRunWithTheFileWhole) {
    if (under_runner()) {
        GTEST_SKIP() << "no SIGPIPE reaches a program run by " << *runner();
    }
    // As with other command-line tools, a pipeline whose reader has gone
    // ends the program by the signal; the number file is complete by then,
    // since the report starts only after the capture.
    TempDir dir;
    const Result r = run(dir, {.input = "5 6\n", .output_kind = Stream::broken_pipe});
    EXPECT_FALSE(r.exited) << describe(r);
    EXPECT_EQ(r.signal, SIGPIPE) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n");
}

}  // namespace
}  // namespace velmor::e2e
