// What the command line asks for. A run takes no arguments, and whatever
// stands on the command line is ignored, but for one option on its own
// that asks what the program is (--help, --version and, on Windows, /?):
// a run empties velmor.txt, so a person asking must get an answer, with no
// file touched and no key waited for, instead of a run. The options each
// platform spells are a table (posix_options, windows_options), and the
// platform halves (request_posix.cpp, request_win32.cpp) pick this
// platform's; both tables are pure, so that their cases are tested on every
// platform.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmor {

enum class Request { run, help, version };

struct Option {
    std::string_view spelling;
    Request request;
};

struct OptionTable {
    std::span<const Option> options;
    // The usage line and the help's line for the help option, which name
    // this platform's spellings.
    std::string_view usage;
    std::string_view help_option_line;
};

extern const OptionTable posix_options;
extern const OptionTable windows_options;

// This platform's table: POSIX spells the options with two dashes only;
// Windows takes "/?" for help too, as its own console programs do.
const OptionTable& platform_options();

// `arguments` without the program's name: a request other than a run only
// for exactly one argument spelled as in `table` (case and all).
Request request_of(std::span<const std::string_view> arguments, const OptionTable& table);

// What standard output shows for a help or version request, lines ended by
// LF (standard output's text layer ends them with CR LF). The version line
// is "velmor VERSION".
std::string answer_text(Request request, const OptionTable& table, std::string_view version);

}  // namespace velmor
