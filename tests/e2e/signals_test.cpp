// Ending signals as they come to an untraced program (a traced one takes
// them otherwise: the kernel's write path never sees them as fatal, so
// these tests use no strace): a signal at a random moment of a stream of
// lines that each cross a page boundary leaves whole lines only, and as
// the first process of a PID namespace (a container's command) the program
// still ends by an ending signal in every phase of the run, with 128 + its
// number. injection_test.cpp holds a program at chosen calls instead.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "terminal.hpp"

namespace velmor::e2e {
namespace {

constexpr long tmpfs_magic = 0x01021994;

bool is_tmpfs(const char* path) {
    struct statfs fs{};
    return statfs(path, &fs) == 0 && fs.f_type == tmpfs_magic;
}

bool ended_by(const Result& r, int signal_number) {
    return !r.timed_out && ((r.exited && r.status == 128 + signal_number) || r.signal == signal_number);
}

TEST(EndingSignals, SignalDuringAStreamOfLongLinesLeavesWholeLines) {
    if (under_runner()) {
        GTEST_SKIP() << "POSIX signals; the Windows build's interrupts are tested under " << *runner();
    }
    if (!is_tmpfs("/dev/shm")) {
        GTEST_SKIP() << "/dev/shm is not a tmpfs here, the file system whose write path this test shows";
    }
    // Entries of 4095 bytes, as fast as `yes` gives them: each line of
    // 4097 bytes crosses a page boundary, and a write that a fatal signal
    // stops there leaves a file whose size is a multiple of 4096 but not
    // of 4097. Such a test may miss the fault in a round, but never fails
    // a correct program; a build without the handlers in place fails it
    // within the rounds below every time it was tried.
    constexpr int rounds = 150;
    const std::string line = std::string(4095, '7') + "\n";
    std::string block;
    for (int i = 0; i < 16; ++i) {
        block += line;
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(10, 50);
    int not_by_the_signal = 0;
    int cut = 0;
    int with_lines = 0;
    std::uintmax_t largest = 0;
    for (int round = 0; round < rounds; ++round) {
        TempDir dir("/dev/shm");
        Options options;
        options.limits.file_size = rlim_t{1} << 30;
        Process process(dir, options);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            while (!done) {
                process.send(block);
            }
        });
        // The signal's moment is the point of the test, not a wait for an
        // event: any moment of the capture must do.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        kill(process.pid(), SIGTERM);
        const Result r = process.wait();
        done = true;
        writer.join();
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(dir / "velmor.txt", missing);
        if (!missing) {
            cut += size % 4097 != 0 ? 1 : 0;
            with_lines += size > 0 ? 1 : 0;
            largest = std::max(largest, size);
        }
        if (r.signal != SIGTERM) {
            ++not_by_the_signal;
            ADD_FAILURE() << "round " << round << ": " << describe(r);
        }
    }
    RecordProperty("rounds_with_lines", with_lines);
    RecordProperty("largest_file", std::to_string(largest));
    EXPECT_EQ(cut, 0) << cut << " of " << rounds << " files end in part of a line";
    EXPECT_EQ(not_by_the_signal, 0);
    EXPECT_GT(with_lines, 0) << "no round stored a line before the signal: the test showed nothing";
}

// A phase of the run as the first process of a PID namespace: how to
// bring the program there, and what must hold after the signal ended it.
enum class Phase { capture, report, key_wait };

const char* name_of(Phase phase) {
    switch (phase) {
    case Phase::capture:
        return "capture";
    case Phase::report:
        return "report";
    case Phase::key_wait:
        return "key wait";
    }
    return "";
}

TEST(EndingSignals, FirstProcessOfANamespaceEndsInEveryPhase) {
    if (under_runner()) {
        GTEST_SKIP() << "POSIX signals; the Windows build's interrupts are tested under " << *runner();
    }
    if (!pid_namespaces_usable()) {
        GTEST_SKIP() << "unshare -fp cannot make a PID namespace here: " << pid_namespaces_unusable_reason();
    }
    // The kernel drops a signal at its default action for the first process
    // of a PID namespace: without a handler in place the program would go on
    // (docker stop waits, then kills), and a handler that raises the signal
    // again must end the process itself.
    std::string many;
    for (int i = 0; i < 100000; ++i) {
        many += std::to_string(1000000 + i) + "\n";
    }
    for (const Phase phase : {Phase::capture, Phase::report, Phase::key_wait}) {
        for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
            const std::string name = std::string(name_of(phase)) + ", " + strsignal(signal_number);
            TempDir dir;
            Terminal terminal;
            const struct termios before = terminal.mode();
            Options options{.wrapper = unshare_pid_namespace};
            // Ample for a run that ends; one that goes on is what it finds.
            options.timeout = std::chrono::milliseconds(10000);
            // The report writes into a pipe nobody reads, and stalls there.
            int report_pipe = -1;
            if (phase == Phase::report) {
                ASSERT_EQ(mkfifo((dir / "out").c_str(), 0600), 0);
                report_pipe = ::open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(report_pipe, 0);
                options.output_path = (dir / "out").string();
            }
            if (phase == Phase::key_wait) {
                options.terminal = terminal.slave();
            }
            Process process(dir, options);
            std::string stored;
            bool there = false;
            if (phase == Phase::capture) {
                process.send("1 2 3\n");
                stored = "1\r\n2\r\n3\r\n";
                there = eventually([&] { return dir.read("velmor.txt") == stored; });
            } else if (phase == Phase::report) {
                process.send(many);
                process.close_input();
                there = eventually([&] {
                    int unread = 0;
                    return ioctl(report_pipe, FIONREAD, &unread) == 0 && unread > 0;
                });
            } else {
                process.send("150\n");
                process.close_input();
                stored = "150\r\n";
                there = eventually([&] { return !terminal.canonical(); });
            }
            ASSERT_TRUE(there) << name << ": the phase was never reached";
            kill(child_of(process.pid()), signal_number);
            const Result r = process.wait();
            if (report_pipe >= 0) {
                ::close(report_pipe);
            }
            EXPECT_TRUE(ended_by(r, signal_number)) << name << ": " << describe(r);
            const std::string file = dir.read("velmor.txt");
            if (phase == Phase::report) {
                EXPECT_EQ(file.size(), 100000U * 9) << name << ": the stored lines stay";
            } else {
                EXPECT_TRUE(file == stored) << name << ": " << testing::PrintToString(file);
                EXPECT_EQ(r.out, phase == Phase::capture ? "" : "150  30\r\n") << name;
            }
            EXPECT_TRUE(same_mode(terminal.mode(), before)) << name;
        }
    }
}

}  // namespace
}  // namespace velmor::e2e
