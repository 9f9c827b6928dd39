// Windows start-up: the console control handler, installed before anything
// that registers a step with it (platform/win32_interrupt.hpp). Windows has
// no signal for a file-size limit; a write that cannot be done fails and is
// reported.
#include "platform/win32_interrupt.hpp"
#include "process_start.hpp"

namespace velmor {

void prepare_process() { win32::install_interrupt_handler(); }

}  // namespace velmor
