// The operating system's reason text for a failure it reported, the one
// thing the portable core asks the platform about an OsError.
#pragma once

#include <string>

#include "io_types.hpp"

namespace velmor {

// The operating system's own wording for the failure, without a trailing
// line end. Implemented once per platform.
std::string describe(OsError error);

}  // namespace velmor
