// Windows reason texts: the system's own message for a GetLastError() code,
// in the same shape as strerror(3) gives on POSIX (one line, no full stop),
// so that every message reads "velmor: what: why".
#include <windows.h>

#include <algorithm>
#include <string>

#include "os_error.hpp"

namespace velmor {

std::string describe(OsError error) {
    if (error.code == 0) {
        return "the system accepted no bytes";
    }
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error.code), 0, text, sizeof text, nullptr);
    // The system's texts end with a full stop and CR LF, some with a space.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' ||
                          text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        return "Unknown error " + std::to_string(static_cast<DWORD>(error.code));
    }
    std::string reason(text, length);
    // A few texts run over two lines.
    std::replace_if(reason.begin(), reason.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return reason;
}

}  // namespace velmor
