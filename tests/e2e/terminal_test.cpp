// The key wait and interactive input through a pseudo-terminal that the
// program has as its controlling terminal: which keys end the wait, that the
// terminal's mode comes back exactly (also when a signal ends the wait), that
// a whole multi-byte key is taken, and that typed lines reach the file at
// Enter.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "harness.hpp"
#include "terminal.hpp"

namespace velmor::e2e {
namespace {

class KeyWait : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_runner()) {
            GTEST_SKIP() << "the POSIX key wait; the console of " << *runner() << " is tested separately";
        }
    }
};

TEST_F(KeyWait, EachKeyEndsTheWaitAndTheModeComesBack) {
    const struct {
        const char* name;
        std::string bytes;
    } keys[] = {
        {"letter", "x"},
        {"right arrow", "\x1b[C"},
        {"F1", "\x1bOP"},
        {"Home", "\x1b[1~"},
        {"Alt+letter", "\x1bx"},
        {"Ctrl+C", "\x03"},
        {"Enter", "\r"},
        {"two-byte character", "\xC3\xA9"},
    };
    for (const auto& key : keys) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave()});
        process.send("150\n");
        process.close_input();
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); })) << key.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(running(process)) << key.name << ": it waits for the key";
        EXPECT_EQ(dir.read("stdout"), "150  30\r\n") << "the report is out before the wait";
        terminal.type(key.bytes);
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0) << key.name << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << key.name;
        EXPECT_EQ(terminal.unread_input(), "") << key.name << ": nothing of the key is left";
    }
}

TEST_F(KeyWait, KeyTypedDuringTheReportEndsTheWaitAtOnce) {
    Terminal terminal;
    terminal.type("k");
    TempDir dir;
    const Result r = run(dir, {.input = "1\n", .terminal = terminal.slave()});
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1  0.2\r\n");
}

TEST_F(KeyWait, SignalDuringTheWaitRestoresTheMode) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave()});
        process.close_input();
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }));
        kill(process.pid(), signal_number);
        const Result r = process.wait();
        EXPECT_FALSE(r.exited) << describe(r);
        EXPECT_EQ(r.signal, signal_number);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << strsignal(signal_number);
    }
}

TEST_F(KeyWait, BackgroundJobDoesNotWaitAndIsNotStopped) {
    Terminal terminal;
    const struct termios before = terminal.mode();
    TempDir dir;
    Options options{.input = "1\n", .terminal = terminal.slave(), .background_job = true};
    options.timeout = std::chrono::milliseconds(10000);
    const Result r = run(dir, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r) << (r.status == 99 ? " (stopped by the terminal)" : "");
    EXPECT_EQ(r.out, "1  0.2\r\n");
    EXPECT_TRUE(same_mode(terminal.mode(), before));
}

TEST_F(KeyWait, TypedLinesReachTheFileAtEnter) {
    Terminal terminal;
    TempDir dir;
    Process process(dir, {.terminal = terminal.slave(), .input_from_terminal = true});
    terminal.type("5 6\n");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "5\r\n6\r\n"; }));
    terminal.type("7");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dir.read("velmor.txt"), "5\r\n6\r\n") << "nothing before Enter";
    terminal.type("\n");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "5\r\n6\r\n7\r\n"; }));
    // Ctrl+D at the start of a line ends the input.
    terminal.type("\x04");
    ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }));
    terminal.type(" ");
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "5  1\r\n6  1.2\r\n7  1.4\r\n");
}

}  // namespace
}  // namespace velmor::e2e
