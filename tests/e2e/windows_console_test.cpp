// The Windows build at a console: velmor.exe under Wine in a pseudo-terminal
// that is its controlling terminal and its standard input, so that Wine
// makes a console of it. Typed lines reach the file at Enter, Ctrl+Z and
// Enter end the input, and a key press at the console ends the wait. The
// terminal's suspend character is undefined, as Wine leaves signal keys on:
// Ctrl+Z then reaches the program as 0x1A instead of stopping it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

// Wine starts slowly; these bound the waits, they measure nothing.
constexpr std::chrono::milliseconds run_timeout{90000};
constexpr std::chrono::milliseconds step_timeout{30000};

// A pseudo-terminal whose screen output is read all the time, so that the
// console never blocks on a full terminal.
class Terminal {
public:
    Terminal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        struct termios mode = this->mode();
        mode.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(slave_, TCSANOW, &mode);
        reader_ = std::thread([this] { read_screen(); });
    }
    ~Terminal() {
        stop_ = true;
        reader_.join();
        ::close(master_);
        ::close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int slave() const { return slave_; }
    struct termios mode() const {
        struct termios t {};
        tcgetattr(slave_, &t);
        return t;
    }
    // Wine's console has taken the terminal once line input is off.
    bool console_ready() const { return (mode().c_lflag & ICANON) == 0; }
    void type(const std::string& keys) const { (void)!::write(master_, keys.data(), keys.size()); }
    std::string screen() {
        const std::lock_guard lock(mutex_);
        return screen_;
    }

private:
    void read_screen() {
        char buffer[4096];
        while (!stop_) {
            struct pollfd ready {master_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
                continue;
            }
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                const std::lock_guard lock(mutex_);
                screen_.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string screen_;
    std::thread reader_;
};

bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool running(const Process& process) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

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
    Terminal terminal;
    const struct termios before = terminal.mode();
    TempDir dir;
    Process process(dir, at_console(terminal));
    ASSERT_TRUE(eventually([&] { return terminal.console_ready(); }, step_timeout)) << "no console";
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
        Terminal terminal;
        TempDir dir;
        Process process(dir, at_console(terminal));
        ASSERT_TRUE(eventually([&] { return terminal.console_ready(); }, step_timeout)) << key.name;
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
    Terminal terminal;
    TempDir dir;
    Process process(dir, at_console(terminal));
    ASSERT_TRUE(eventually([&] { return terminal.console_ready(); }, step_timeout));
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
