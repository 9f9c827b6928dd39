// Windows start-up: nothing to do. Windows has no signal for a file-size
// limit; a write that cannot be done fails and is reported.
#include "platform/process_start.hpp"

namespace velmor {

void prepare_process() {}

}  // namespace velmor
