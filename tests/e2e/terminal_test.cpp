// The key wait and interactive input through a pseudo-terminal that the
// program has as its controlling terminal: which keys end the wait, that the
// terminal's mode comes back exactly (also when a signal ends or stops the
// process during the wait), that the wait takes one whole key and leaves
// everything typed after it for the next program, and that typed lines reach
// the file at Enter.
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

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

// Gives the program one entry and waits until it has taken the terminal for
// the key wait.
bool reach_the_wait(Process& process, const Terminal& terminal) {
    process.send("150\n");
    process.close_input();
    return eventually([&] { return !terminal.canonical(); });
}

// What the next reader of the terminal gets once the program has ended:
// the test types a marker and takes the queue up to it. Typed bytes reach
// the terminal's queue a moment after the write, but in order: once the
// marker is there, so is everything typed before it.
std::string left_for_the_next_reader(const Terminal& terminal) {
    const char marker = '\x01';
    terminal.type(std::string(1, marker));
    std::string left;
    eventually([&] {
        left += terminal.unread_input();
        return !left.empty() && left.back() == marker;
    });
    if (left.empty() || left.back() != marker) {
        ADD_FAILURE() << "the marker never reached the terminal's queue";
        return left;
    }
    left.pop_back();
    return left;
}

// The key wait waits in pselect(2) for a byte of the terminal: with no
// time-out for a key's first byte, with one for each later byte.
bool waits_for_a_first_byte(const Process& process) {
    return blocked_in(process.pid(), SYS_pselect6, [](const SystemCall& call) { return call.args[4] == 0; });
}
bool waits_for_a_later_byte(const Process& process) {
    return blocked_in(process.pid(), SYS_pselect6, [](const SystemCall& call) { return call.args[4] != 0; });
}

// Asked for help or the version at a terminal, it answers and ends: no key
// wait, the terminal's mode untouched.
TEST_F(KeyWait, HelpAndVersionWaitForNoKey) {
    for (const char* option : {"--help", "--version"}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        const Result r =
            run(dir, {.args = {option}, .timeout = std::chrono::milliseconds(5000), .terminal = terminal.slave()});
        EXPECT_TRUE(r.exited && r.status == 0) << option << ": " << describe(r);
        EXPECT_NE(dir.read("stdout"), "") << option;
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << option;
        EXPECT_FALSE(std::filesystem::exists(dir / "velmor.txt")) << option;
    }
}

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
        // Ended by the pause after it, as nothing follows.
        {"Esc", "\x1b"},
    };
    for (const auto& key : keys) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave()});
        process.send("150\n");
        process.close_input();
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); })) << key.name;
        // The first byte is waited for without a time-out.
        EXPECT_TRUE(eventually([&] { return waits_for_a_first_byte(process); }))
            << key.name << ": it waits for the key";
        EXPECT_EQ(dir.read("stdout"), "150  30\r\n") << "the report is out before the wait";
        terminal.type(key.bytes);
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0) << key.name << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << key.name;
        EXPECT_EQ(terminal.unread_input(), "") << key.name << ": nothing of the key is left";
    }
}

TEST_F(KeyWait, BurstTypedAtTheWaitLeavesAllButItsFirstKey) {
    const struct {
        const char* name;
        std::string burst;
        std::string left;
    } cases[] = {
        // The wait keeps the terminal's input processing: CR arrives as LF.
        {"letter, then a command", "xecho hi\r", "echo hi\n"},
        {"Enter, then a command", "\rls\r", "ls\n"},
        {"Tab", "\tab", "ab"},
        {"Space", " ab", "ab"},
        {"Backspace",
         "\x7f"
         "ab",
         "ab"},
        {"Ctrl+C",
         "\x03"
         "ab",
         "ab"},
        {"Ctrl+Z",
         "\x1a"
         "ab",
         "ab"},
        {"two-byte character", "\xC3\xA9xy", "xy"},
        {"three-byte character, then another", "\xE2\x82\xAC\xC3\xA9", "\xC3\xA9"},
        {"four-byte character", "\xF0\x9F\x98\x80z", "z"},
        {"right arrow", "\x1b[Cls", "ls"},
        {"Ctrl+right arrow", "\x1b[1;5Cab", "ab"},
        {"F5", "\x1b[15~ab", "ab"},
        {"F12, then up arrow", "\x1b[24~\x1b[A", "\x1b[A"},
        {"F1", "\x1bOPab", "ab"},
        {"Alt+letter", "\x1bxab", "ab"},
        {"Alt+character",
         "\x1b\xC3\xA9"
         "ab",
         "ab"},
        {"paste of 100 bytes", "x" + std::string(99, 'p'), std::string(99, 'p')},
    };
    for (const auto& c : cases) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave()});
        ASSERT_TRUE(reach_the_wait(process, terminal)) << c.name;
        terminal.type(c.burst);
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0) << c.name << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << c.name;
        EXPECT_EQ(left_for_the_next_reader(terminal), c.left) << c.name;
    }
}

TEST_F(KeyWait, SlowEscapeSequenceIsTakenWhole) {
    Terminal terminal;
    TempDir dir;
    Process process(dir, {.terminal = terminal.slave()});
    ASSERT_TRUE(reach_the_wait(process, terminal));
    // Ctrl+right arrow over a slow link: each byte comes once the wait has
    // read the one before and waits for the next.
    const std::string key = "\x1b[1;5C";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const long reads = read_calls(process.pid());
        terminal.type(key.substr(i, 1));
        if (i + 1 < key.size()) {
            EXPECT_TRUE(eventually([&] {
                return read_calls(process.pid()) > reads && waits_for_a_later_byte(process);
            })) << "byte "
                << i << " was not read alone";
        }
    }
    terminal.type("ab");
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(left_for_the_next_reader(terminal), "ab");
}

TEST_F(KeyWait, KeyTypedDuringTheReportEndsTheWaitAtOnce) {
    Terminal terminal;
    terminal.type("kecho hi\n");
    TempDir dir;
    const Result r = run(dir, {.input = "1\n", .terminal = terminal.slave()});
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1  0.2\r\n");
    EXPECT_EQ(left_for_the_next_reader(terminal), "echo hi\n") << "the keys after it stay queued";
}

TEST_F(KeyWait, EndingSignalDuringTheWaitRestoresTheMode) {
    // SIGXFSZ is left out: the program may ignore it, so that a file-size
    // limit becomes a write error (see IgnoredSignalStaysIgnored).
    std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,  SIGABRT,      SIGUSR1,
                               SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU,  SIGVTALRM,    SIGPROF,
                               SIGSYS,  SIGPOLL, SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#ifndef VELMOR_SANITIZED
    // A sanitizer build has its own handlers for these, which the wait keeps.
    ending.insert(ending.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    for (const int signal_number : ending) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave()});
        ASSERT_TRUE(reach_the_wait(process, terminal)) << strsignal(signal_number);
        kill(process.pid(), signal_number);
        const Result r = process.wait();
        EXPECT_FALSE(r.exited) << strsignal(signal_number) << ": " << describe(r);
        EXPECT_EQ(r.signal, signal_number) << "ended by that same signal";
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << strsignal(signal_number);
    }
}

TEST_F(KeyWait, EndingSignalEndsTheFirstProcessOfANamespace) {
    if (!pid_namespaces_usable()) {
        GTEST_SKIP() << "unshare -fp cannot make a PID namespace here: " << pid_namespaces_unusable_reason();
    }
    // As the command of a container: the kernel drops the signal that the
    // handler raises again, and the wait must not go on in a mode given back.
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Options options{.terminal = terminal.slave(), .wrapper = unshare_pid_namespace};
        options.timeout = std::chrono::milliseconds(5000);
        Process process(dir, options);
        ASSERT_TRUE(reach_the_wait(process, terminal)) << strsignal(signal_number);
        kill(child_of(process.pid()), signal_number);
        const Result r = process.wait();
        EXPECT_FALSE(r.timed_out) << strsignal(signal_number) << ": the wait went on";
        EXPECT_TRUE((r.exited && r.status == 128 + signal_number) || r.signal == signal_number)
            << strsignal(signal_number) << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << strsignal(signal_number);
    }
}

TEST_F(KeyWait, IgnoredSignalStaysIgnored) {
    for (const int signal_number : {SIGXFSZ, SIGPIPE}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Options options{.terminal = terminal.slave(), .ignore_sigpipe = signal_number == SIGPIPE};
        options.limits.ignore_sigxfsz = signal_number == SIGXFSZ;
        Process process(dir, options);
        ASSERT_TRUE(reach_the_wait(process, terminal)) << strsignal(signal_number);
        EXPECT_TRUE(ignores(process.pid(), signal_number)) << strsignal(signal_number);
        kill(process.pid(), signal_number);
        // Gone at once if ignored; if caught, handled and back in the wait.
        EXPECT_TRUE(eventually([&] {
            return !pending(process.pid(), signal_number) && waits_for_a_first_byte(process);
        })) << strsignal(signal_number);
        EXPECT_TRUE(running(process)) << strsignal(signal_number);
        EXPECT_FALSE(terminal.canonical()) << strsignal(signal_number) << ": still waiting for the key";
        terminal.type("x");
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0) << strsignal(signal_number) << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << strsignal(signal_number);
    }
}

TEST_F(KeyWait, StopRestoresTheModeAndForegroundContinueWaitsOn) {
    for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Process process(dir, {.terminal = terminal.slave(), .job_control = true});
        ASSERT_TRUE(reach_the_wait(process, terminal)) << strsignal(signal_number);
        ASSERT_GT(process.job(), 0);
        // Twice: the handler must still be there for the second stop.
        for (int stop = 1; stop <= 2; ++stop) {
            kill(process.job(), signal_number);
            ASSERT_TRUE(process.job_stopped()) << strsignal(signal_number) << ", stop " << stop;
            EXPECT_TRUE(same_mode(terminal.mode(), before))
                << strsignal(signal_number) << ", stop " << stop << ": mode while stopped";
            process.continue_job(Process::Where::foreground);
            EXPECT_TRUE(eventually([&] { return !terminal.canonical(); }))
                << strsignal(signal_number) << ", stop " << stop << ": the wait's mode is back";
        }
        terminal.type("x");
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0) << strsignal(signal_number) << ": " << describe(r);
        EXPECT_TRUE(same_mode(terminal.mode(), before)) << strsignal(signal_number);
        EXPECT_EQ(terminal.unread_input(), "") << strsignal(signal_number);
    }
}

TEST_F(KeyWait, ContinuedInTheBackgroundTheWaitEnds) {
    // SIGSTOP cannot be caught: only the continue tells the wait.
    for (const int signal_number : {SIGTSTP, SIGSTOP}) {
        Terminal terminal;
        const struct termios before = terminal.mode();
        TempDir dir;
        Options options{.terminal = terminal.slave(), .job_control = true};
        // A job stopped again (by touching the terminal) would wait here for
        // another continue.
        options.timeout = std::chrono::milliseconds(10000);
        Process process(dir, options);
        ASSERT_TRUE(reach_the_wait(process, terminal)) << strsignal(signal_number);
        ASSERT_GT(process.job(), 0);
        kill(process.job(), signal_number);
        ASSERT_TRUE(process.job_stopped()) << strsignal(signal_number);
        if (signal_number == SIGTSTP) {
            EXPECT_TRUE(same_mode(terminal.mode(), before)) << "mode while stopped";
        }
        // The shell, which has the terminal now, sets a mode of its own (a
        // shell with job control puts its own back after SIGSTOP too): the
        // wait, continued in the background, must leave it alone.
        struct termios shell = before;
        shell.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        shell.c_cc[VERASE] = 0x08;
        ASSERT_EQ(tcsetattr(terminal.slave(), TCSANOW, &shell), 0);
        process.continue_job(Process::Where::background);
        const Result r = process.wait();
        EXPECT_FALSE(r.timed_out) << strsignal(signal_number) << ": stopped again, or waiting, in the background";
        EXPECT_TRUE(r.exited && r.status == 0) << strsignal(signal_number) << ": " << describe(r);
        EXPECT_EQ(r.out, "150  30\r\n") << strsignal(signal_number);
        EXPECT_TRUE(same_mode(terminal.mode(), shell))
            << strsignal(signal_number) << ": the shell's mode was overwritten";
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

TEST_F(KeyWait, NoWaitWhenStandardOutputOrErrorIsAPipe) {
    // velmor | less, and velmor 2>&1 >/dev/null | less for the warnings
    // alone: the pager reads the keys and saves and restores the terminal's
    // mode; a wait would take its first key, or hand it a raw mode to
    // restore. A pager that starts late sees the mode as it was.
    for (const bool error : {false, true}) {
        for (const bool late : {false, true}) {
            const std::string name = std::string(error ? "standard error" : "standard output") +
                                     (late ? " read once the program has ended" : " read at once");
            Terminal terminal;
            const struct termios before = terminal.mode();
            TempDir dir;
            std::promise<void> reader_starts;
            Options options{.terminal = terminal.slave()};
            (error ? options.error_kind : options.output_kind) = Stream::pipe;
            if (late) {
                (error ? options.error_reader : options.output_reader).start = reader_starts.get_future().share();
            }
            Process process(dir, options);
            process.send("1 x\n");
            process.close_input();
            if (late) {
                EXPECT_TRUE(eventually([&] { return !running(process); })) << name;
                reader_starts.set_value();
            }
            const Result r = process.wait();
            EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << name << ": " << describe(r);
            EXPECT_EQ(error ? r.err : r.out,
                      error ? "velmor: velmor.txt line 2: not a whole number: \"x\"\n" : "1  0.2\r\n")
                << name;
            EXPECT_TRUE(same_mode(terminal.mode(), before)) << name << ": the mode was never changed";
            terminal.type("q");
            EXPECT_EQ(left_for_the_next_reader(terminal), "q") << name << ": the keys are the pager's";
        }
    }
}

TEST_F(KeyWait, TypedLinesReachTheFileAtEnter) {
    Terminal terminal;
    TempDir dir;
    Process process(dir, {.terminal = terminal.slave(), .input_from_terminal = true});
    terminal.type("5 6\n");
    EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == "5\r\n6\r\n"; }));
    terminal.type("7");
    // Echoed, so in the terminal's line, while the program waits in its read.
    EXPECT_TRUE(eventually([&] {
        return terminal.screen().find('7') != std::string::npos &&
               blocked_in(process.pid(), SYS_read, [](const SystemCall& call) { return call.args[0] == 0; });
    }));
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
