// Which command lines ask for help or the version on each platform's table,
// and what the answers say.
#include "command_line/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmor {
namespace {

// Each row is asked of both tables, and "/?" alone is the one row whose two answers differ: run on
// POSIX, help on Windows. A match must be exact and the only argument, so an empty argument before
// "--help" already makes it a run. The last row's view is 7 bytes long, so its NUL counts and it
// is not the 6-byte "--help".
TEST(CommandLine, OnlyALoneOptionOfTheTableIsARequest) {
    const struct {
        std::vector<std::string_view> arguments;
        Request posix;
        Request windows;
    } cases[] = {
        {{}, Request::run, Request::run},
        {{"--help"}, Request::help, Request::help},
        {{"--version"}, Request::version, Request::version},
        {{"/?"}, Request::run, Request::help},
        {{"--help", "--version"}, Request::run, Request::run},
        {{"--version", "x"}, Request::run, Request::run},
        {{"", "--help"}, Request::run, Request::run},
        {{""}, Request::run, Request::run},
        {{"-h"}, Request::run, Request::run},
        {{"-v"}, Request::run, Request::run},
        {{"--HELP"}, Request::run, Request::run},
        {{"--help="}, Request::run, Request::run},
        {{"--hel"}, Request::run, Request::run},
        {{"help"}, Request::run, Request::run},
        {{"/h"}, Request::run, Request::run},
        {{"-?"}, Request::run, Request::run},
        {{"/?", "/?"}, Request::run, Request::run},
        {{std::string_view("--help\0", 7)}, Request::run, Request::run},
    };
    for (const auto& c : cases) {
        // Rows carry no name, so the printed arguments tell which one failed.
        const std::string shown = testing::PrintToString(c.arguments);
        EXPECT_EQ(request_of(c.arguments, posix_options), c.posix) << shown;
        EXPECT_EQ(request_of(c.arguments, windows_options), c.windows) << shown;
    }
}

TEST(CommandLine, VersionIsOneLine) {
    EXPECT_EQ(answer_text(Request::version, posix_options, "9.8.7"), "velmor 9.8.7\n");
    EXPECT_EQ(answer_text(Request::version, windows_options, "9.8.7"), "velmor 9.8.7\n");
    // A run is no question, so its answer is empty text, not a lone line end.
    EXPECT_EQ(answer_text(Request::run, posix_options, "9.8.7"), "");
}

TEST(CommandLine, HelpNamesThePlatformsOptionsAndSaysTheFileIsEmptied) {
    const struct {
        // A pointer, so that each row refers to the program's own table.
        const OptionTable* table;
        std::string usage;
    } cases[] = {
        {&posix_options, "Usage: velmor [--help | --version]\n"},
        {&windows_options, "Usage: velmor [--help | /? | --version]\n"},
    };
    for (const auto& c : cases) {
        const std::string help = answer_text(Request::help, *c.table, "9.8.7");
        EXPECT_EQ(help.substr(0, c.usage.size()), c.usage);
        EXPECT_NE(help.find("Every run empties velmor.txt first."), std::string::npos) << help;
        EXPECT_NE(help.find("Ctrl+Z then Enter"), std::string::npos) << help;
        EXPECT_NE(help.find("\n  --version    print the version and exit\n"), std::string::npos) << help;
        // The loop below measures only lines that end in LF; this check makes sure the last line
        // is among them.
        EXPECT_EQ(help.back(), '\n');
        // A window 80 columns wide shows every line whole.
        std::size_t start = 0;
        for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
            // The LF is not counted: the POSIX usage line has its LF at 34, so its width is 34 -
            // 0, and the next line starts at 35.
            EXPECT_LE(end - start, 79U) << help.substr(start, end - start);
            // Without the step past the LF, the next search would find the same one again and
            // never end.
            start = end + 1;
        }
    }
    EXPECT_NE(answer_text(Request::help, windows_options, "").find("\n  --help, /?   print this help"),
              std::string::npos);
    // On POSIX "/?" is an ordinary run, so the help must not offer it anywhere.
    EXPECT_EQ(answer_text(Request::help, posix_options, "").find("/?"), std::string::npos);
}

}  // namespace
}  // namespace velmor
