// Entry point: prepares the process and opens the console input device when
// the program starts, hands the real platform to the driver, and closes the
// device after the driver returns; memory running out on the way ends the
// run abnormally, as it does in the driver. Arguments are ignored.
#include <new>

#include "key_wait/console.hpp"
#include "standard_streams/standard_streams.hpp"
#include "driver.hpp"
#include "number_file/os_file.hpp"
#include "platform/process_start.hpp"

int main() {
    velmor::prepare_process();
    velmor::set_abnormal_end(velmor::standard_error());
    try {
        const auto console = velmor::open_console();
        return velmor::run({velmor::standard_input(), velmor::standard_output(), velmor::standard_error(),
                            velmor::make_system_file(), *console});
    } catch (const std::bad_alloc&) {
        // The console or the file could not be made.
        return velmor::end_abnormally(velmor::standard_error());
    }
}
