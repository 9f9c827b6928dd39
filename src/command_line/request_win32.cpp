// Windows takes "/?" for help too, as its own console programs do.
#include "command_line/request.hpp"

namespace velmor {

const OptionTable& platform_options() { return windows_options; }

}  // namespace velmor
