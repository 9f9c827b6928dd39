// The Win32 helpers; see win32_support.hpp.
#include "platform/win32_support.hpp"

#include <algorithm>

namespace velmor::win32 {

DWORD call_size(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)); }

DWORD std_handle_of(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return STD_INPUT_HANDLE;
    case StandardStream::output:
        return STD_OUTPUT_HANDLE;
    case StandardStream::error:
        return STD_ERROR_HANDLE;
    }
    return STD_INPUT_HANDLE;
}

OsError last_error() { return OsError{static_cast<int>(GetLastError())}; }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

IoResult read_handle(HANDLE handle, unsigned char* data, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(handle, data, call_size(size), &got, nullptr)) {
        return IoResult::failure(last_error());
    }
    return IoResult::done(got);
}

IoResult write_handle(HANDLE handle, const unsigned char* data, std::size_t size) {
    DWORD written = 0;
    if (!WriteFile(handle, data, call_size(size), &written, nullptr)) {
        return IoResult::failure(last_error());
    }
    return IoResult::done(written);
}

}  // namespace velmor::win32
