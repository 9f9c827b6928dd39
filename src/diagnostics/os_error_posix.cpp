// POSIX reason texts: the system's own, from strerror(3).
#include <cstring>

#include "platform/os_error.hpp"

namespace velmor {

std::string describe(OsError error) {
    if (error.code == 0) {
        return "the system accepted no bytes";
    }
    return std::strerror(error.code);
}

}  // namespace velmor
