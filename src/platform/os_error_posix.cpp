// POSIX reason texts: the system's own, from strerror(3).
#include <cstring>

#include "platform/os_error.hpp"

namespace velmor {

std::string describe(OsError error) { return std::strerror(error.code); }

}  // namespace velmor
