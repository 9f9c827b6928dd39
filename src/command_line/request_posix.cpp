// POSIX systems spell the options with two dashes only.
#include "command_line/request.hpp"

namespace velmor {

const OptionTable& platform_options() { return posix_options; }

}  // namespace velmor
