// The Windows build at a console: velmor.exe under Wine in a pseudo-terminal
// that is its controlling terminal and its standard input, so that Wine
// makes a console of it. Typed lines reach the file at Enter, Ctrl+Z and
// Enter end the input, and a key press at the console ends the wait; with
// standard input redirected by cmd the key still comes from the console,
// a console without a window (CREATE_NO_WINDOW) waits for no key, and
// pipes in non-blocking mode (PIPE_NOWAIT) lose no input and no output.
//
// What Wine cannot show: it leaves the terminal's signal keys on, so Ctrl+C
// never reaches the program as a key but as SIGINT, which Wine turns into
// the console's Ctrl+C interrupt (on Windows, in the wait's input mode 0, it
// is a key press; Ctrl+Break is the interrupt there). Its console reads are
// not cut short by Ctrl+C either, as Windows' are. And it puts the
// terminal's own mode back whatever the program does, so the console's
// input mode is read by a helper run in the same console after the program.
// The terminal's suspend character is undefined, so that Ctrl+Z reaches the
// program as 0x1A instead of stopping Wine.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness.hpp"
#include "terminal.hpp"

namespace velmor::e2e {
namespace {

// Wine starts slowly; these bound the waits, they measure nothing.
constexpr std::chrono::milliseconds run_timeout{90000};
constexpr std::chrono::milliseconds step_timeout{30000};

// The status of a process that a console interrupt ended:
// STATUS_CONTROL_C_EXIT (0xC000013A), of which Wine keeps the low byte.
constexpr int interrupt_status = 0x3A;

Options at_console(const Terminal& terminal) {
    Options options{.terminal = terminal.slave(), .input_from_terminal = true};
    options.timeout = run_timeout;
    return options;
}

// A Windows helper of the test build, named by its environment variable.
std::string helper(const char* variable) {
    const char* path = std::getenv(variable);
    return path == nullptr ? "" : path;
}

// Runs a cmd command line in the console, with velmor.exe and the console
// mode helper linked into the directory, so that no path needs quoting.
Options cmd_at_console(const Terminal& terminal, const TempDir& dir, const std::string& command) {
    const std::string console_mode = helper("VELMOR_CONSOLE_MODE_PROGRAM");
    if (console_mode.empty()) {
        throw std::runtime_error("VELMOR_CONSOLE_MODE_PROGRAM does not name the console mode helper");
    }
    std::filesystem::create_symlink(program(), dir / "velmor.exe");
    std::filesystem::create_symlink(console_mode, dir / "console_mode.exe");
    Options options = at_console(terminal);
    options.program = *runner();
    options.args = {"cmd", "/c", command};
    return options;
}

// The console's input mode before and after velmor.exe, around a run with
// standard input from in.txt.
constexpr char redirected_run[] = "console_mode.exe > before.txt & velmor.exe < in.txt & console_mode.exe > after.txt";

std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The process named `name` (by the end of its first word) in a session.
pid_t find_in_session(pid_t session, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
        const std::size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos) {
            continue;
        }
        // After the name: state, parent, process group, session.
        std::istringstream fields(stat.substr(end_of_name + 1));
        std::string state;
        long parent = 0;
        long group = 0;
        long its_session = 0;
        fields >> state >> parent >> group >> its_session;
        std::ifstream cmdline_file(entry.path() / "cmdline");
        std::string first_word;
        std::getline(cmdline_file, first_word, '\0');
        if (its_session == session && first_word.size() >= name.size() &&
            first_word.compare(first_word.size() - name.size(), name.size(), name) == 0) {
            return static_cast<pid_t>(std::stol(pid));
        }
    }
    return -1;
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
    // Wine's doing as much as the program's: the console's own input mode
    // is checked through cmd below.
    EXPECT_TRUE(same_mode(terminal.mode(), before)) << "Wine leaves the terminal as it was";
}

TEST_F(WindowsConsole, EachKeyEndsTheWait) {
    // What a terminal sends for each; Wine's console turns the bytes into
    // key events (Right arrow virtual key 0x27, F1 0x70, Home 0x24, ...).
    // Not Ctrl+C: Wine makes an interrupt of it (see
    // InterruptDuringTheKeyWaitPutsTheConsoleModeBack); the key table's
    // own test covers Ctrl+C as a key.
    const struct {
        const char* name;
        std::string bytes;
    } keys[] = {
        {"letter", "x"},    {"right arrow", "\x1b[C"}, {"F1", "\x1bOP"},
        {"Home", "\x1b[H"}, {"Enter", "\r"},           {"Esc", "\x1b"},
        {"Space", " "},     {"Alt+letter", "\x1bx"},   {"two-byte character", "\xC3\xA9"},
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
    Terminal terminal(Terminal::Suspend::undefined);
    TempDir dir;
    dir.write("in.txt", "150 7\r\n5\r\n");
    Process process(dir, cmd_at_console(terminal, dir, redirected_run));
    ASSERT_TRUE(eventually([&] { return dir.read("stdout") == "150  30\r\n7  1.4\r\n5  1\r\n"; }, step_timeout))
        << dir.read("stderr");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(running(process)) << "it waits for a key at the console, not on the redirected input";
    EXPECT_EQ(dir.read("after.txt"), "") << "velmor.exe has not ended";
    terminal.type("k");
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), "150\r\n7\r\n5\r\n");
    const std::string before = first_line(dir.read("before.txt"));
    EXPECT_NE(before, "none") << "cmd runs in a console";
    EXPECT_NE(before, "0");
    EXPECT_EQ(first_line(dir.read("after.txt")), before) << "the console's input mode is back";
}

TEST_F(WindowsConsole, InterruptDuringTheKeyWaitPutsTheConsoleModeBack) {
    // The interrupt goes to velmor.exe alone, so that cmd goes on to show
    // the mode; Wine makes the console's Ctrl+C interrupt of the SIGINT,
    // which stands here for Ctrl+Break at a Windows console.
    Terminal terminal(Terminal::Suspend::undefined);
    TempDir dir;
    dir.write("in.txt", "5\r\n");
    Process process(dir, cmd_at_console(terminal, dir, redirected_run));
    ASSERT_TRUE(eventually([&] { return dir.read("stdout") == "5  1\r\n"; }, step_timeout)) << dir.read("stderr");
    // Into the wait: the console is in mode 0 from here on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t velmor = find_in_session(process.pid(), "velmor.exe");
    ASSERT_GT(velmor, 0) << "velmor.exe is running under cmd";
    kill(velmor, SIGINT);
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && !r.timed_out) << describe(r);
    const std::string before = first_line(dir.read("before.txt"));
    EXPECT_NE(before, "none") << "cmd runs in a console";
    EXPECT_EQ(first_line(dir.read("after.txt")), before) << "the console's input mode is back";
}

TEST_F(WindowsConsole, InterruptWhileTypingEndsTheRunWithoutAReport) {
    Terminal terminal(Terminal::Suspend::undefined);
    TempDir dir;
    Process process(dir, at_console(terminal));
    ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << "no console";
    terminal.type("12 3\r");
    ASSERT_TRUE(eventually([&] { return dir.read("velmor.txt") == "12\r\n3\r\n"; }, step_timeout));
    terminal.type("4\x03");  // Ctrl+C in the middle of a line
    const Result r = process.wait();
    EXPECT_TRUE(r.exited && r.status == interrupt_status && !r.timed_out) << describe(r);
    EXPECT_EQ(r.out, "") << "no report after an interrupt";
    EXPECT_EQ(dir.read("velmor.txt"), "12\r\n3\r\n") << "every stored entry stays";
}

TEST_F(WindowsConsole, NoWaitWhenStandardOutputOrErrorIsAPipe) {
    // velmor | more, and velmor 2>&1 >NUL | more: the console's keys are
    // the pager's.
    for (const bool output_piped : {true, false}) {
        SCOPED_TRACE(output_piped ? "standard output a pipe" : "standard error a pipe");
        Terminal terminal(Terminal::Suspend::undefined);
        TempDir dir;
        Options options = at_console(terminal);
        (output_piped ? options.output_kind : options.error_kind) = Stream::pipe;
        Process process(dir, options);
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << "no console";
        terminal.type("5\r\x1A\r");
        EXPECT_TRUE(eventually([&] { return !running(process); }, step_timeout)) << "it waits for a key";
        if (running(process)) {
            terminal.type("k");
        }
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << describe(r);
        EXPECT_EQ(output_piped ? r.out : dir.read("stdout"), "5  1\r\n");
    }
}

TEST_F(WindowsConsole, InterruptBetweenThePiecesOfALongEntryLeavesWholeLines) {
    // A 15 MB entry leaves in some 3700 writes of 4096 bytes, within tens
    // of milliseconds: the interrupt is sent as soon as the first piece is
    // in the file. Where it comes while the line is still on its way, the
    // part line is cut off again; where it comes later, the line is whole.
    // Either way the file holds whole lines only, and of a few runs at least
    // one has met the line in pieces.
    const std::string entry(15000000, '8');
    const std::string cut = "1\r\n";
    const std::string whole = cut + entry + "\r\n";
    int cut_back = 0;
    for (int attempt = 0; attempt < 5 && cut_back == 0; ++attempt) {
        Terminal terminal(Terminal::Suspend::undefined);
        TempDir dir;
        dir.write("in.txt", "1\n" + entry + "\n");
        Options options = cmd_at_console(terminal, dir, "velmor.exe < in.txt");
        options.limits.file_size = 64 << 20;
        Process process(dir, options);
        const auto size = [&] {
            std::error_code ignored;
            return std::filesystem::file_size(dir / "velmor.txt", ignored);
        };
        ASSERT_TRUE(
            eventually([&] { return size() > cut.size() && size() != static_cast<std::uintmax_t>(-1); }, step_timeout));
        const pid_t velmor = find_in_session(process.pid(), "velmor.exe");
        ASSERT_GT(velmor, 0) << "velmor.exe is running under cmd";
        kill(velmor, SIGINT);
        // Too late for the capture, the interrupt may also have missed the
        // key wait; a key ends it then.
        if (!eventually([&] { return !running(process); }, std::chrono::milliseconds(5000))) {
            terminal.type("k");
        }
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && !r.timed_out) << describe(r);
        const std::string file = dir.read("velmor.txt");
        EXPECT_TRUE(file == cut || file == whole) << "attempt " << attempt << ": " << file.size() << " bytes";
        cut_back += file == cut ? 1 : 0;
    }
    EXPECT_GT(cut_back, 0) << "no interrupt came between two pieces of the line";
}

// Wine takes the Windows locale from LC_ALL, and gives its system messages
// in that language, with the ANSI and console code pages of the locale
// (French: 1252 and 850). The variable is set only while the program starts.
class FrenchLocale {
public:
    FrenchLocale() {
        if (const char* old = std::getenv("LC_ALL")) {
            saved_ = old;
        }
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
    }
    ~FrenchLocale() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    FrenchLocale(const FrenchLocale&) = delete;
    FrenchLocale& operator=(const FrenchLocale&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST_F(WindowsConsole, ReasonTextInTheCodePageOfWhereItGoes) {
    // A directory named velmor.txt: "Access denied", in French "Accès
    // refusé", with two letters that lie elsewhere in each code page.
    {
        TempDir dir;
        std::filesystem::create_directory(dir / "velmor.txt");
        Options options{.input = "1\n"};
        options.timeout = run_timeout;
        Result r;
        {
            const FrenchLocale french;
            r = run(dir, options);
        }
        EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
        EXPECT_EQ(r.err, "velmor: cannot open velmor.txt: Acc\xE8s refus\xE9\r\n")
            << "a file gets the ANSI code page, 1252";
    }
    {
        // At the console the letters must come out as letters: Wine shows
        // the console's code page 850 in the terminal's character set, as
        // UTF-8 where the system has a French locale, else as plain "e".
        Terminal terminal(Terminal::Suspend::undefined);
        TempDir dir;
        std::filesystem::create_directory(dir / "velmor.txt");
        Options options = at_console(terminal);
        options.error_to_terminal = true;
        std::optional<Process> process;
        {
            const FrenchLocale french;
            process.emplace(dir, options);
        }
        const auto shown = [&] {
            const std::string screen = terminal.screen();
            return screen.find("velmor.txt: Acc\xC3\xA8s refus\xC3\xA9") != std::string::npos ||
                   screen.find("velmor.txt: Acces refuse") != std::string::npos;
        };
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << "no console";
        terminal.type("1\r\x1A\r");
        EXPECT_TRUE(eventually(shown, step_timeout)) << testing::PrintToString(terminal.screen());
        terminal.type("k");
        const Result r = process->wait();
        EXPECT_TRUE(r.exited && !r.timed_out) << describe(r);
    }
}

TEST_F(WindowsConsole, TypedCharactersAreStoredInTheConsoleInputCodePage) {
    // The terminal sends UTF-8, which Wine's console turns into characters;
    // velmor stores each in the console's input code page, set by chcp. At
    // 65001 a line of 4,095 letters and then a character of two UTF-16
    // units puts the pair across two console reads of 4,096 units: it must
    // still come out whole.
    //
    // A character the code page lacks is stored as '?', never as the
    // system's best fit: fullwidth digits, superscripts and infinity must not
    // become digits (before, at 1252 a fullwidth 1 and 2 were stored as 12
    // and reported as "12  2.4", a superscript 5 as 5 and infinity as 8, and
    // at 437 a superscript 1 as 1).
    const std::string letters(4095, 'a');
    const std::string lookalikes = "\xEF\xBC\x91\xEF\xBC\x92 \xE2\x81\xB5 \xC2\xB9 \xE2\x88\x9E 5\r";
    const struct {
        const char* code_page;
        std::string typed;
        std::string stored;
        std::string report;
    } cases[] = {
        {"65001", "\xC3\xA9 5\r" + letters + "\xF0\x9F\x98\x80 6\r",
         "\xC3\xA9\r\n5\r\n" + letters + "\xF0\x9F\x98\x80\r\n6\r\n", "5  1\r\n6  1.2\r\n"},
        {"1252", "\xC3\xA9 5\r", "\xE9\r\n5\r\n", "5  1\r\n"},
        {"850", "\xC3\xA9 5\r", "\x82\r\n5\r\n", "5  1\r\n"},
        {"1252", lookalikes, "??\r\n?\r\n\xB9\r\n?\r\n5\r\n", "5  1\r\n"},
        {"850", lookalikes, "??\r\n?\r\n\xFB\r\n?\r\n5\r\n", "5  1\r\n"},
        {"437", lookalikes, "??\r\n?\r\n?\r\n\xEC\r\n5\r\n", "5  1\r\n"},
    };
    for (const auto& c : cases) {
        Terminal terminal(Terminal::Suspend::undefined);
        TempDir dir;
        Process process(dir, cmd_at_console(terminal, dir, std::string("chcp ") + c.code_page + " > nul & velmor.exe"));
        ASSERT_TRUE(eventually([&] { return !terminal.canonical(); }, step_timeout)) << c.code_page << ": no console";
        // The console exists before chcp has run: wait for velmor.exe.
        ASSERT_TRUE(eventually([&] { return find_in_session(process.pid(), "velmor.exe") > 0; }, step_timeout))
            << c.code_page;
        terminal.type(c.typed);
        EXPECT_TRUE(eventually([&] { return dir.read("velmor.txt") == c.stored; }, step_timeout))
            << c.code_page << ": " << testing::PrintToString(dir.read("velmor.txt").substr(0, 80));
        terminal.type("\x1A\rk");
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << c.code_page << ": " << describe(r);
        EXPECT_EQ(dir.read("velmor.txt"), c.stored) << c.code_page;
        EXPECT_EQ(dir.read("stdout"), c.report) << c.code_page;
    }
}

TEST_F(WindowsConsole, ConsoleWithoutAWindowDoesNotWaitForAKey) {
    // As a service, a scheduled task or a CI runner starts it: a console
    // that nobody can type at. The launcher ends a program that is still
    // running after its time limit, which is far more than the run needs.
    const std::string launcher = helper("VELMOR_NO_WINDOW_LAUNCHER");
    ASSERT_FALSE(launcher.empty()) << "VELMOR_NO_WINDOW_LAUNCHER names the launcher";
    TempDir dir;
    dir.write("in.txt", "150 7\r\n5");
    std::filesystem::create_symlink(program(), dir / "velmor.exe");
    Options options{.args = {launcher, "in.txt", "60000", ".\\velmor.exe"}, .program = *runner()};
    options.timeout = run_timeout;
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << describe(r);
    EXPECT_EQ(r.out, "150  30\r\n7  1.4\r\n5  1\r\n");
    EXPECT_EQ(dir.read("velmor.txt"), "150\r\n7\r\n5\r\n");
}

TEST_F(WindowsConsole, ConsoleOnAnInvisibleWindowStationDoesNotWaitForAKey) {
    // As a service or a scheduled task that runs without a logged-on user
    // starts it: a console window that is a real window, on a window
    // station nobody sees. Here the launcher's console is the terminal's,
    // and the program runs on a window station of the launcher's making.
    const std::string launcher = helper("VELMOR_NO_WINDOW_LAUNCHER");
    ASSERT_FALSE(launcher.empty()) << "VELMOR_NO_WINDOW_LAUNCHER names the launcher";
    Terminal terminal(Terminal::Suspend::undefined);
    TempDir dir;
    dir.write("in.txt", "150 7\r\n5");
    std::filesystem::create_symlink(program(), dir / "velmor.exe");
    Options options = at_console(terminal);
    options.program = *runner();
    options.args = {launcher, "--hidden-station", "in.txt", "20000", ".\\velmor.exe"};
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << describe(r);
    EXPECT_EQ(r.out, "150  30\r\n7  1.4\r\n5  1\r\n");
    EXPECT_EQ(dir.read("velmor.txt"), "150\r\n7\r\n5\r\n");
}

TEST_F(WindowsConsole, ConsoleThatCygwinHidesDoesNotWaitForAKey) {
    // Git Bash in mintty, MSYS2 and Cygwin give a native program a console
    // that they hide: made on a window station of their own, the process
    // back on WinSta0, or with its window parented to HWND_MESSAGE. The
    // console has a window handle that IsWindow takes, on a visible station,
    // but nobody can see it: ./velmor.exe < in.txt > out.txt must not wait
    // for ever. Before, the first way waited until the launcher's time limit
    // (status 124). Wine gives a console made on WinSta0 no window where no
    // display is, so the second way has nothing to hide there; it is run all
    // the same.
    const std::string launcher = helper("VELMOR_NO_WINDOW_LAUNCHER");
    ASSERT_FALSE(launcher.empty()) << "VELMOR_NO_WINDOW_LAUNCHER names the launcher";
    for (const char* way : {"--cygwin-station", "--cygwin-message"}) {
        TempDir dir;
        dir.write("in.txt", "150 7\r\n5");
        std::filesystem::create_symlink(program(), dir / "velmor.exe");
        Options options{.args = {launcher, way, "in.txt", "20000", ".\\velmor.exe"}, .program = *runner()};
        options.timeout = run_timeout;
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << way << ": " << describe(r);
        EXPECT_EQ(r.out, "150  30\r\n7  1.4\r\n5  1\r\n") << way;
        EXPECT_EQ(dir.read("velmor.txt"), "150\r\n7\r\n5\r\n") << way;
    }
}

TEST_F(WindowsConsole, NonBlockingPipesLoseNothing) {
    // Standard input and output are pipes in PIPE_NOWAIT mode, as Git Bash
    // hands them out: the input pauses after its first line, and the report,
    // far larger than the pipe's buffer, is read only after a pause. The
    // native build, given the same input, says what the report must be.
    const std::string launcher = helper("VELMOR_NO_WINDOW_LAUNCHER");
    const std::string reference = helper("VELMOR_REFERENCE_PROGRAM");
    ASSERT_FALSE(launcher.empty()) << "VELMOR_NO_WINDOW_LAUNCHER names the launcher";
    ASSERT_FALSE(reference.empty()) << "VELMOR_REFERENCE_PROGRAM names the native build";
    std::string input = "1 2\n3\n";
    for (int n = 4; n <= 3000; ++n) {
        input += std::to_string(n * 7919) + (n % 10 == 0 ? "\n" : " ");
    }
    TempDir expected_dir;
    Options native{.input = input, .program = reference};
    const Result expected = run(expected_dir, native);
    ASSERT_TRUE(expected.exited && expected.status == 0) << describe(expected);
    ASSERT_GT(expected.out.size(), 8u * 4096) << "the report is far larger than the pipe's buffer";

    // Such a pipe takes a write whole or not at all, and the reader's end
    // is non-blocking too, so no read waits to take more: with a buffer
    // smaller than one of the program's writes (a report line here, up to
    // 4,096 bytes elsewhere), the write must come in pieces that fit.
    // Before, the 8-byte pipe took no line of 9 bytes or more, for ever
    // (the launcher's time limit, status 124).
    for (const char* buffer : {"4096", "8"}) {
        TempDir dir;
        dir.write("in.txt", input);
        std::filesystem::create_symlink(program(), dir / "velmor.exe");
        Options options{
            .args = {launcher, "--nowait-pipes", "300", "--pipe-buffer", buffer, "in.txt", "30000", ".\\velmor.exe"},
            .program = *runner()};
        options.timeout = run_timeout;
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited && r.status == 0 && !r.timed_out) << buffer << ": " << describe(r);
        EXPECT_EQ(r.err, "") << buffer;
        EXPECT_EQ(dir.read("velmor.txt"), expected_dir.read("velmor.txt")) << buffer << ": every entry is stored";
        EXPECT_EQ(r.out, expected.out) << buffer << ": the whole report";
    }
}

}  // namespace
}  // namespace velmor::e2e
