// The command-line options of this platform: which table of request.hpp
// applies (Windows adds "/?").
#pragma once

#include "command_line/request.hpp"

namespace velmor {

const OptionTable& platform_options();

}  // namespace velmor
