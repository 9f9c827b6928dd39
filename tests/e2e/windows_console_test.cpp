// The Windows build at a console: velmor.exe under Wine in a pseudo-terminal
// that is its controlling terminal and its standard input, so that Wine
// makes a console of it. Typed lines reach the file at Enter, Ctrl+Z and
// Enter end the input, and a key press at the console ends the wait. The
// terminal's suspend character is undefined, as Wine leaves signal keys on:
// Ctrl+Z then reaches the program as 0x1A instead of stopping it.
#include <gtest/gtest.h>

#include <thread>

#include "harness.hpp"
#include "terminal.hpp"

namespace velmor::e2e {
namespace {

// Wine starts slowly; these bound the waits, they measure nothing.
constexpr std::chrono::milliseconds run_timeout{90000};
constexpr std::chrono::milliseconds step_timeout{30000};

Options at_console(const Terminal& terminal) {
    Options options{.terminal = terminal.slave(), .input_from_terminal = true};
    options.timeout = run_timeout;
    return options;
}

class WindowsConsole : public ::testing::Test {
protected:
    void SetUp() override {
        if (!under_runner()) {
            GTEST_SKIP() << "tests velmor.exe at Wine's console; set VELMOR_RUNNER";
        }
    }
};

TEST_F(WindowsConsole, TypedRunStoresReportsAndEndsAtAKey) {
    Terminal terminal(Terminal::Suspend::undefined);
    const struct termios before = terminal.mode();
    TempDir dir;
    Process process(dir, at_console(terminal));
    ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << "no console";
    terminal.type("150 7\r");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "150\r\n7\r\n"; }, step_timeout))
        << "both entries are in the file at Enter";
    EXPECT_EQ(dir.read("stdout"), "") << "no report before the end of input";
    terminal.type("\x1A\r");  // Ctrl+Z, Enter
    EXPECT_TRUE(eventually([&] { return dir.read("stdout") == "150  30\r\n7  1.4\r\n"; }, step_timeout));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(running(process)) << "it waits for a key";
    terminal.type("\x1b[C");  // Right arrow
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("velmor.txt"), "150\r\n7\r\n");
    EXPECT_TRUE(same_mode(terminal.mode(), before)) << "the terminal is left as it was";
}

TEST_F(WindowsConsole, EachKeyEndsTheWait) {
    // What a terminal sends for each; Wine's console turns the bytes into
    // key events (Right arrow virtual key 0x27, F1 0x70, Home 0x24, ...).
    const struct {
        const char* name;
        std::string bytes;
    } keys[] = {
        {"letter", "x"},          {"right arrow", "\x1b[C"}, {"F1", "\x1bOP"},
        {"Home", "\x1b[H"},       {"Enter", "\r"},           {"Esc", "\x1b"},
        {"Space", " "},           {"Ctrl+C", "\x03"},        {"Alt+letter", "\x1bx"},
        {"two-byte character", "\xC3\xA9"},
    };
    for (const auto& key : keys) {
        Terminal terminal(Terminal::Suspend::undefined);
        TempDir dir;
        Process process(dir, at_console(terminal));
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << key.name;
        terminal.type("5\r\x1A\r");
        ASSERT_TRUE(eventually([&] { return dir.read("stdout") == "5  1\r\n"; }, step_timeout)) << key.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(running(process)) << key.name << ": it waits for the key";
        terminal.type(key.bytes);
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << key.name << ": " << describe(r);
    }
}

TEST_F(WindowsConsole, KeyTypedWithTheInputEndsTheWaitAtOnce) {
    Terminal terminal(Terminal::Suspend::undefined);
    TempDir dir;
    Process process(dir, at_console(terminal));
    ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout));
    // The key waits in the console's input buffer behind the end of input.
    terminal.type("1\r\x1A\rk");
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << describe(r);
    EXPECT_EQ(r.out, "1  0.2\r\n");
}

TEST_F(WindowsConsole, KeyAtTheConsoleWithStandardInputRedirected) {
    GTEST_SKIP() << "with standard input redirected, Wine makes no console of the terminal, so no key "
                    "reaches CONIN$; the POSIX key wait tests cover this case natively";
}

}  // namespace
}  // namespace velmor::e2e
