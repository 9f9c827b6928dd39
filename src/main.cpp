// Entry point: prepares the process, and then either answers a command line
// that asks for help or the version, or opens the console input device,
// hands the real platform to the driver for a run, and closes the device
// after the driver returns. Any other command line is ignored. Memory
// running out on the way ends the run abnormally, as it does in the driver.
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "command_line/request.hpp"
#include "driver.hpp"
#include "key_wait/console.hpp"
#include "number_file/os_file.hpp"
#include "process_start.hpp"
#include "standard_streams/standard_streams.hpp"
#include "version.hpp"

int main(int argc, char** argv) {
    velmor::prepare_process();
    velmor::set_abnormal_end(velmor::standard_error());
    try {
        // argc is 0 when the starting program gave no name at all.
        const std::span<char*> words(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
        const std::vector<std::string_view> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());
        const auto& options = velmor::platform_options();
        if (const auto request = velmor::request_of(arguments, options); request != velmor::Request::run) {
            return velmor::answer(velmor::answer_text(request, options, velmor::program_version),
                                  velmor::standard_output(), velmor::standard_error());
        }
        const auto console = velmor::open_console();
        return velmor::run({velmor::standard_input(), velmor::standard_output(), velmor::standard_error(),
                            velmor::make_system_file(), *console});
    } catch (const std::bad_alloc&) {
        // The arguments, the console or the file could not be made.
        return velmor::end_abnormally(velmor::standard_error());
    }
}
