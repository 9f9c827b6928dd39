// Faults injected into the number file's own system calls: strace fails the
// Nth write of "velmor.txt" once, or from then on, or its close, and leaves
// every other call alone (-P follows the descriptor opened for the path).
// Every time the run gives one message naming the file and status 1, and
// the file is a byte-prefix of the full content that holds every line
// written before the failure. The trace shows that the fault was injected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

constexpr int entry_count = 8;

std::string input() {
    std::string text;
    for (int i = 0; i < entry_count; ++i) {
        text += std::to_string(10 + i) + "\n";
    }
    return text;
}

// The first `lines` lines of the file a sound run leaves.
std::string file_lines(int lines) {
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += std::to_string(10 + i) + "\r\n";
    }
    return bytes;
}

const char* skip_reason() {
    if (under_runner()) {
        return "strace cannot follow a program run by another program's loader";
    }
    // A missing strace or a forbidden ptrace both show here.
    static const bool usable = std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
    return usable ? nullptr : "strace is missing or may not trace here";
}

struct Injected {
    Result result;
    std::string file;
    int injections = 0;
};

Injected run_with(const std::string& inject) {
    TempDir dir;
    const std::string trace = (dir / "trace").string();
    Options options{.input = input()};
    options.wrapper = {"strace", "-f", "-qq", "-o", trace, "-P", (dir / "velmor.txt").string(),
                       "-e", "trace=write,close", "-e", "inject=" + inject};
    Injected run{e2e::run(dir, options), dir.read("velmor.txt")};
    std::istringstream lines(dir.read("trace"));
    for (std::string line; std::getline(lines, line);) {
        run.injections += line.find("(INJECTED)") != std::string::npos ? 1 : 0;
    }
    return run;
}

std::string message(int error) { return std::string("velmor: velmor.txt: ") + std::strerror(error) + "\n"; }

TEST(Injection, FailedWriteKeepsEveryLineBeforeIt) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    const struct {
        const char* inject;
        int error;
        int lines_before;  // lines completed before the failing write
    } cases[] = {
        {"write:error=ENOSPC:when=1", ENOSPC, 0},
        {"write:error=EIO:when=3", EIO, 2},
        {"write:error=EIO:when=8", EIO, 7},
        {"write:error=ENOSPC:when=1+", ENOSPC, 0},
        {"write:error=EDQUOT:when=4+", EDQUOT, 3},
        {"write:error=EFBIG:when=8+", EFBIG, 7},
    };
    const std::string full = file_lines(entry_count);
    for (const auto& c : cases) {
        const Injected r = run_with(c.inject);
        EXPECT_EQ(r.injections, 1) << c.inject << ": the program writes nothing more after a failure";
        EXPECT_EQ(r.result.status, 1) << c.inject << ": " << describe(r.result);
        EXPECT_EQ(r.result.err, message(c.error)) << c.inject;
        EXPECT_TRUE(full.starts_with(r.file)) << c.inject << ": " << testing::PrintToString(r.file);
        EXPECT_TRUE(r.file.starts_with(file_lines(c.lines_before)))
            << c.inject << ": " << testing::PrintToString(r.file);
    }
}

TEST(Injection, FailedCloseIsReportedAndTheFileIsWhole) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    const struct {
        const char* inject;
        int error;
    } cases[] = {
        {"close:error=EIO:when=1", EIO},
        // Network file systems report a delayed write failure at the close.
        {"close:error=ENOSPC:when=1", ENOSPC},
    };
    for (const auto& c : cases) {
        const Injected r = run_with(c.inject);
        EXPECT_EQ(r.injections, 1) << c.inject;
        EXPECT_EQ(r.result.status, 1) << c.inject << ": " << describe(r.result);
        EXPECT_EQ(r.result.err, message(c.error)) << c.inject;
        EXPECT_EQ(r.file, file_lines(entry_count)) << c.inject;
        EXPECT_EQ(r.result.out,
                  "10  2\r\n11  2.2\r\n12  2.4\r\n13  2.6\r\n14  2.8\r\n15  3\r\n16  3.2\r\n17  3.4\r\n")
            << c.inject << ": the report comes before the close";
    }
}

}  // namespace
}  // namespace velmor::e2e
