// The option tables and the answers to the command line's requests; pure,
// tested by tables (request_test.cpp).
#include "command_line/request.hpp"

#include <algorithm>

namespace velmor {

namespace {

constexpr Option posix_list[] = {
    {"--help", Request::help},
    {"--version", Request::version},
};

// "/?" is how a Windows user asks a console program for help.
constexpr Option windows_list[] = {
    {"--help", Request::help},
    {"/?", Request::help},
    {"--version", Request::version},
};

// Kept short, to fit a console window without scrolling: what a run does,
// above all that it empties velmor.txt, and how to end the input.
constexpr std::string_view help_body =
    "Stores every entry typed on standard input, exactly as typed, on its own\n"
    "line of velmor.txt in the current directory, then prints each whole\n"
    "number with 20 percent of it and waits for one key press.\n"
    "Every run empties velmor.txt first.\n"
    "End the input with Ctrl+D at a terminal, Ctrl+Z then Enter at a Windows\n"
    "console. Any other command line is ignored.\n"
    "\n";

}  // namespace

const OptionTable posix_options{
    posix_list,
    "Usage: velmor [--help | --version]\n",
    "  --help       print this help and exit\n",
};

const OptionTable windows_options{
    windows_list,
    "Usage: velmor [--help | /? | --version]\n",
    "  --help, /?   print this help and exit\n",
};

Request request_of(const std::span<const std::string_view> arguments, const OptionTable& table) {
    if (arguments.size() != 1) {
        return Request::run;
    }
    const auto found = std::find_if(table.options.begin(), table.options.end(),
                                    [&](const Option& option) { return option.spelling == arguments[0]; });
    return found == table.options.end() ? Request::run : found->request;
}

std::string answer_text(const Request request, const OptionTable& table, const std::string_view version) {
    std::string text;
    if (request == Request::version) {
        text.append("velmor ").append(version).append("\n");
    } else if (request == Request::help) {
        text.append(table.usage)
            .append("\n")
            .append(help_body)
            .append(table.help_option_line)
            .append("  --version    print the version and exit\n");
    }
    return text;
}

}  // namespace velmor
