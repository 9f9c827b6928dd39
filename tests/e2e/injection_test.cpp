// Faults injected into the number file's own system calls: strace fails the
// Nth write of "velmor.txt" once, or from then on, its sync or its close, and leaves
// every other call alone (-P follows the descriptor opened for the path);
// and into the reads of standard input, from a file. A call interrupted by
// a signal (EINTR) is no failure: it is made again.
// Every time the run gives one message naming the step and the file, and
// status 1, and the file holds exactly the lines written before the failure:
// a line whose first part was written before its second part failed is cut
// off again. The trace shows that the fault was injected. (strace cannot
// make a real short write, since its retval= skips the call; the file-size
// limit in faults_test.cpp makes the kernel take part of a line instead.)
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "terminal.hpp"

namespace velmor::e2e {
namespace {

constexpr int entry_count = 8;

// Eight short entries, one write each.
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

// Two short entries, one of 5000 bytes, one short: the long line leaves in
// two writes (4096 bytes, then the rest with its CR LF), writes 3 and 4.
const std::string long_entry(5000, '7');
std::string long_input() { return "10\n11\n" + long_entry + "\n12\n"; }

const char* skip_reason() {
    if (under_runner()) {
        return "strace cannot follow a program run by another program's loader";
    }
    // A missing strace or a forbidden ptrace both show here.
    static const bool usable = std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
    return usable ? nullptr : "strace is missing or may not trace here";
}

// strace, following every process, with `filters` (each one "-e" option)
// on the calls that reach `path` alone, and its trace in `trace`.
std::vector<std::string> strace_on(const std::filesystem::path& path, std::initializer_list<std::string> filters,
                                   const std::string& trace = "/dev/null") {
    std::vector<std::string> wrapper = {"strace", "-f", "-qq", "-o", trace, "-P", path.string()};
    for (const std::string& filter : filters) {
        wrapper.insert(wrapper.end(), {"-e", filter});
    }
    return wrapper;
}

struct Injected {
    Result result;
    std::string file;
    int injections = 0;
};

Injected run_with(const std::string& inject, const std::string& standard_input = input(),
                  const std::string& calls = "write,close") {
    TempDir dir;
    const std::string trace = (dir / "trace").string();
    Options options{.input = standard_input};
    options.wrapper = strace_on(dir / "velmor.txt", {"trace=" + calls, "inject=" + inject}, trace);
    Injected run{e2e::run(dir, options), dir.read("velmor.txt")};
    std::istringstream lines(dir.read("trace"));
    for (std::string line; std::getline(lines, line);) {
        run.injections += line.find("(INJECTED)") != std::string::npos ? 1 : 0;
    }
    return run;
}

// The report of input().
const std::string report_of_input =
    "10  2\r\n11  2.2\r\n12  2.4\r\n13  2.6\r\n14  2.8\r\n15  3\r\n16  3.2\r\n17  3.4\r\n";

std::string message(const char* step, int error) {
    return std::string("velmor: cannot ") + step + " velmor.txt: " + std::strerror(error) + "\n";
}

TEST(Injection, FailedWriteLeavesExactlyTheLinesBeforeIt) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    const std::string two = file_lines(2);
    const struct {
        const char* inject;
        int error;
        std::string standard_input;
        std::string file;  // the lines completed before the failing write
    } cases[] = {
        // A disk full at the very first byte leaves an empty file.
        {"write:error=ENOSPC:when=1", ENOSPC, input(), ""},
        {"write:error=EIO:when=3", EIO, input(), two},
        {"write:error=EIO:when=8", EIO, input(), file_lines(7)},
        {"write:error=ENOSPC:when=1+", ENOSPC, input(), ""},
        {"write:error=EDQUOT:when=4+", EDQUOT, input(), file_lines(3)},
        {"write:error=EFBIG:when=8+", EFBIG, input(), file_lines(7)},
        // The first 4096 bytes of the long line are in the file when its
        // second write fails: they are cut off again.
        {"write:error=ENOSPC:when=4", ENOSPC, long_input(), two},
        {"write:error=EFBIG:when=4+", EFBIG, long_input(), two},
        {"write:error=EIO:when=3", EIO, long_input(), two},
        {"write:error=ENOSPC:when=5", ENOSPC, long_input(), two + long_entry + "\r\n"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.inject) + (c.standard_input == input() ? "" : " (long entry)");
        const Injected r = run_with(c.inject, c.standard_input);
        EXPECT_EQ(r.injections, 1) << name << ": the program writes nothing more after a failure";
        EXPECT_EQ(r.result.status, 1) << name << ": " << describe(r.result);
        EXPECT_EQ(r.result.err, message("write", c.error)) << name;
        EXPECT_EQ(r.file, c.file) << name;
        EXPECT_EQ(r.result.out, "") << name << ": no report after a failed capture";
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
        EXPECT_EQ(r.result.err, message("close", c.error)) << c.inject;
        EXPECT_EQ(r.file, file_lines(entry_count)) << c.inject;
        EXPECT_EQ(r.result.out, report_of_input) << c.inject << ": the report comes before the close";
    }
}

TEST(Injection, FailedSyncIsAFailedWriteAndTheEntriesStay) {
    // A write-back error (a full thin volume, a removed stick) reaches the
    // program only at the sync: said with the system's reason, status 1;
    // the report still runs from what was stored, and the entries stay.
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    for (const char* inject : {"fdatasync:error=EIO:when=1", "fdatasync:error=ENOSPC:when=1"}) {
        const int error = std::strstr(inject, "EIO") != nullptr ? EIO : ENOSPC;
        const Injected r = run_with(inject, input(), "write,fdatasync,fsync,close");
        EXPECT_EQ(r.injections, 1) << inject;
        EXPECT_EQ(r.result.status, 1) << inject << ": " << describe(r.result);
        EXPECT_EQ(r.result.err, message("write", error)) << inject;
        EXPECT_EQ(r.file, file_lines(entry_count)) << inject;
        EXPECT_EQ(r.result.out, report_of_input) << inject;
    }
}

TEST(Injection, EmptyingThatKeepsTheBytesStoresNothing) {
    // A file system that answers the emptying with success and keeps the
    // bytes (FAT through some FUSE drivers): strace's retval= answers the
    // ftruncate without making it. Nothing may follow the old content, and
    // nobody else is blamed for it.
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    TempDir dir;
    dir.write("velmor.txt", "old old old\r\n");
    Options options{.input = "5\n"};
    options.wrapper = strace_on(dir / "velmor.txt", {"trace=ftruncate", "inject=ftruncate:retval=0:when=1"});
    const Result r = e2e::run(dir, options);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err, "velmor: velmor.txt: could not be emptied; nothing was stored in it\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt"), "old old old\r\n");
}

TEST(Injection, InterruptedCallIsMadeAgain) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    const struct {
        const char* inject;
        const char* calls;
    } cases[] = {
        {"write:error=EINTR:when=1", "write,close"},
        {"write:error=EINTR:when=3", "write,close"},
        {"fdatasync:error=EINTR:when=1", "write,fdatasync,close"},
        {"read:error=EINTR:when=1", "read,write,close"},
    };
    for (const auto& c : cases) {
        const Injected r = run_with(c.inject, input(), c.calls);
        EXPECT_EQ(r.injections, 1) << c.inject;
        EXPECT_EQ(r.result.status, 0) << c.inject << ": " << describe(r.result);
        EXPECT_EQ(r.result.err, "") << c.inject;
        EXPECT_EQ(r.file, file_lines(entry_count)) << c.inject;
        EXPECT_EQ(r.result.out, report_of_input) << c.inject;
    }
}

TEST(Injection, FailedReadOfStandardInputDropsTheEntryItCuts) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // The numbers 0 to 2999, a line each: the first 4096-byte read ends with
    // the 1 of 1041. When the second read fails, that 1 is no entry anybody
    // typed; the 1041 entries before it are kept. A failure at the first
    // read keeps nothing; one at the read that would meet the end of the
    // input keeps everything, since the last entry ended with its line.
    std::string numbers;
    for (int i = 0; i < 3000; ++i) {
        numbers += std::to_string(i) + "\n";
    }
    const auto lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += std::to_string(i) + "\r\n";
        }
        return text;
    };
    const struct {
        const char* inject;
        std::string file;
    } cases[] = {
        {"read:error=EIO:when=1", ""},
        {"read:error=EIO:when=2", lines(1041)},
        {"read:error=EIO:when=4", lines(2679)},  // 12288 bytes read: up to 2678, and 267 of 2679
        {"read:error=EIO:when=5", lines(3000)},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("in", numbers);
        Options options{.input_kind = Stream::file, .input_path = "in"};
        options.wrapper =
            strace_on(dir / "in", {"trace=read", std::string("inject=") + c.inject}, (dir / "trace").string());
        const Result r = run(dir, options);
        EXPECT_EQ(r.status, 1) << c.inject << ": " << describe(r);
        EXPECT_EQ(r.err, "velmor: cannot read standard input: " + std::string(std::strerror(EIO)) + "\n") << c.inject;
        const std::string file = dir.read("velmor.txt");
        EXPECT_TRUE(file.empty() || file.ends_with("\r\n")) << c.inject;
        EXPECT_EQ(file.size(), c.file.size()) << c.inject;
        EXPECT_TRUE(file == c.file) << c.inject;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(file.begin(), file.end(), '\n'))
            << c.inject << ": a report line for every stored entry, none for the dropped one";
    }
}

// Runs "1", a 5000-byte entry and "2". The long entry leaves in two writes
// (the file's second and third): strace holds the program for `hold_us`
// microseconds after the first, with 4096 bytes of the line in the file,
// and the signal comes then. Empty when the run never got there.
// With `first_of_namespace`, the program runs as the first process of a PID
// namespace of its own, as the command of a container does. With
// `after_the_line`, the hold and the signal come after the write that
// completes the long line (the third) instead, before the program has
// counted the line as whole.
std::optional<Result> signal_between_the_pieces(const TempDir& dir, const std::string& entry, int signal_number,
                                                const char* hold_us, bool ignore_sigpipe,
                                                bool first_of_namespace = false, bool after_the_line = false) {
    Options options{.input = "1\n" + entry + "\n2\n", .ignore_sigpipe = ignore_sigpipe};
    options.wrapper = strace_on(dir / "velmor.txt", {"trace=write", std::string("inject=write:delay_exit=") + hold_us +
                                                                        (after_the_line ? ":when=3" : ":when=2")});
    if (first_of_namespace) {
        options.wrapper.insert(options.wrapper.end(), unshare_pid_namespace.begin(), unshare_pid_namespace.end());
    }
    Process process(dir, options);
    process.send(options.input);
    process.close_input();
    const std::size_t held_at = after_the_line ? 3 + entry.size() + 2 : 3 + 4096;
    const pid_t velmor = eventually([&] { return dir.read("velmor.txt").size() == held_at; })
                             ? (first_of_namespace ? child_of(child_of(process.pid())) : child_of(process.pid()))
                             : 0;
    if (velmor <= 0) {
        process.wait();
        return std::nullopt;
    }
    kill(velmor, signal_number);
    return process.wait();
}

TEST(Injection, EndingSignalBetweenThePiecesOfALongEntryLeavesWholeLines) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // The part line is cut off again, and the run ends by the signal
    // itself, so that the shell reports it as usual.
    const std::string entry(5000, '8');
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
        const char* const name = strsignal(signal_number);
        TempDir dir;
        const auto r = signal_between_the_pieces(dir, entry, signal_number, "2000000", false);
        ASSERT_TRUE(r.has_value()) << name << ": the first piece never reached the file";
        EXPECT_FALSE(r->exited) << name << ": " << describe(*r);
        EXPECT_EQ(r->signal, signal_number) << name << ": " << describe(*r);
        const std::string file = dir.read("velmor.txt");
        EXPECT_EQ(file.size(), 3U) << name;
        EXPECT_TRUE(file == "1\r\n") << name;
    }
}

TEST(Injection, EndingSignalJustAfterALongLineIsWrittenKeepsIt) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // The write that completes the long line is done, the program has not
    // yet counted the line: the file ends with the line's LF, and the line
    // stays.
    const std::string entry(5000, '8');
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const char* const name = strsignal(signal_number);
        TempDir dir;
        const auto r = signal_between_the_pieces(dir, entry, signal_number, "1000000", false, false, true);
        ASSERT_TRUE(r.has_value()) << name << ": the long line never reached the file";
        EXPECT_EQ(r->signal, signal_number) << name << ": " << describe(*r);
        const std::string file = dir.read("velmor.txt");
        EXPECT_EQ(file.size(), 3 + entry.size() + 2) << name;
        EXPECT_TRUE(file == "1\r\n" + entry + "\r\n") << name << ": the stored line was cut off";
    }
}

TEST(Injection, EndingSignalBetweenThePiecesEndsTheFirstProcessOfANamespace) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    if (!pid_namespaces_usable()) {
        GTEST_SKIP() << "unshare -fp cannot make a PID namespace here: " << pid_namespaces_unusable_reason();
    }
    // The kernel drops the signal the handler raises again for the first
    // process of a PID namespace: the run must end all the same, with the
    // status a shell gives for that signal, the part line cut off, and
    // nothing written after it.
    const std::string entry(5000, '8');
    for (const int signal_number : {SIGTERM, SIGINT}) {
        const char* const name = strsignal(signal_number);
        TempDir dir;
        const auto r = signal_between_the_pieces(dir, entry, signal_number, "2000000", false, true);
        ASSERT_TRUE(r.has_value()) << name << ": the first piece never reached the file";
        EXPECT_FALSE(r->timed_out) << name;
        EXPECT_TRUE((r->exited && r->status == 128 + signal_number) || r->signal == signal_number)
            << name << ": " << describe(*r);
        EXPECT_EQ(r->out, "") << name << ": the run went on into the report";
        const std::string file = dir.read("velmor.txt");
        EXPECT_EQ(file.size(), 3U) << name;
        EXPECT_TRUE(file == "1\r\n") << name;
    }
}

TEST(Injection, SecondEndingSignalDuringTheCutWaitsForTheFirst) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // SIGTERM between the pieces of a long entry, and SIGINT while its
    // handler cuts the part line off (the file's second ftruncate, held):
    // the handlers never nest, so the run ends by the first signal, and the
    // second never runs a handler of its own.
    const std::string entry(5000, '8');
    TempDir dir;
    Options options{.input = "1\n" + entry + "\n2\n"};
    options.wrapper = strace_on(dir / "velmor.txt", {"trace=write,ftruncate", "inject=write:delay_exit=2000000:when=2",
                                                     "inject=ftruncate:delay_exit=2000000:when=2"});
    Process process(dir, options);
    process.send(options.input);
    process.close_input();
    ASSERT_TRUE(eventually([&] { return dir.read("velmor.txt").size() == 3 + 4096; }));
    const pid_t velmor = child_of(process.pid());
    ASSERT_GT(velmor, 0);
    kill(velmor, SIGTERM);
    ASSERT_TRUE(eventually([&] { return dir.read("velmor.txt").size() == 3; })) << "the part line was never cut";
    kill(velmor, SIGINT);
    const Result r = process.wait();
    EXPECT_EQ(r.signal, SIGTERM) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n");
}

// The full path of a program on PATH ("" when there is none).
std::string on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

bool traced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("TracerPid:")) {
            return std::stol(line.substr(10)) != 0;
        }
    }
    return false;
}

TEST(Injection, SignalWhileTheTerminalIsPutBackIsNotLost) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // The program waits for the key as a foreground job; strace, attached
    // then, holds it after each of its calls on the terminal from there on,
    // so that once the key is typed it is held just after the call that
    // puts the mode back. An ending signal that comes then still ends the
    // run by itself; a stop signal, which the wait holds back outside its
    // waits for input, still stops the job once the wait is over, and the
    // run goes on when it is continued. The mode is the one from before.
    const std::string strace = on_path("strace");
    for (const int signal_number : {SIGTERM, SIGHUP, SIGTSTP}) {
        const char* const name = strsignal(signal_number);
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave(), .job_control = true});
        process.send("150\n");
        process.close_input();
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); })) << name << ": the wait never began";
        const pid_t velmor = process.job();
        ASSERT_GT(velmor, 0) << name;
        TempDir tracer_dir;
        Options tracer{.program = strace};
        tracer.args = {"-qq",
                       "-o",
                       "/dev/null",
                       "-P",
                       "/dev/tty",
                       "-e",
                       "trace=ioctl",
                       "-e",
                       "inject=ioctl:delay_exit=1500000",
                       "-p",
                       std::to_string(velmor)};
        Process tracing(tracer_dir, tracer);
        ASSERT_TRUE(eventually([&] { return traced(velmor); })) << name << ": strace never attached";
        terminal.type("x");
        ASSERT_TRUE(eventually([&] { return terminal.canonical(); })) << name << ": the mode never came back";
        kill(velmor, signal_number);
        if (signal_number == SIGTSTP) {
            ASSERT_TRUE(process.job_stopped()) << name << ": the stop was lost";
            EXPECT_TRUE(same_mode(terminal.mode(), before)) << name << ": mode while stopped";
            process.continue_job(Process::Where::foreground);
        }
        const Result r = process.wait();
        tracing.wait();
        if (signal_number == SIGTSTP) {
            EXPECT_TRUE(r.exited && r.status == 0) << name << ": " << describe(r);
        } else {
            EXPECT_TRUE(r.exited && r.status == 128 + signal_number) << name << ": " << describe(r);
        }
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << name;
    }
}

TEST(Injection, IgnoredSignalBetweenThePiecesOfALongEntryStaysIgnored) {
    if (const char* reason = skip_reason()) {
        GTEST_SKIP() << reason;
    }
    // The guard of the capture takes only the signals at their default
    // action: one the parent ignores (SIGPIPE here, SIGHUP under nohup), and
    // SIGXFSZ, which the program ignores itself, still do nothing when they
    // come between the pieces of a long entry, and the run goes on whole.
    const std::string entry(5000, '8');
    for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
        const char* const name = strsignal(signal_number);
        TempDir dir;
        const auto r = signal_between_the_pieces(dir, entry, signal_number, "1000000", signal_number == SIGPIPE);
        ASSERT_TRUE(r.has_value()) << name << ": the first piece never reached the file";
        EXPECT_TRUE(r->exited && r->status == 0) << name << ": " << describe(*r);
        const std::string file = dir.read("velmor.txt");
        EXPECT_EQ(file.size(), 3 + entry.size() + 2 + 3) << name;
        EXPECT_TRUE(file == "1\r\n" + entry + "\r\n2\r\n") << name;
        EXPECT_EQ(r->out, "1  0.2\r\n2  0.4\r\n") << name;
    }
}

}  // namespace
}  // namespace velmor::e2e
