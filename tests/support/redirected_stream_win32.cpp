// The redirection over the process's standard handles; see
// redirected_stream.hpp. The handles are Windows' own (not made from an
// inherited Unix descriptor), so under Wine they carry a volume serial
// number and file index as on Windows.
#include <windows.h>

#include "platform/win32_support.hpp"
#include "redirected_stream.hpp"

namespace velmor::testing_support {

RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(reinterpret_cast<std::intptr_t>(GetStdHandle(win32::std_handle_of(stream)))) {
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(win32::std_handle_of(stream_), file);
}

RedirectedStream::~RedirectedStream() {
    const HANDLE file = GetStdHandle(win32::std_handle_of(stream_));
    SetStdHandle(win32::std_handle_of(stream_), reinterpret_cast<HANDLE>(saved_));
    if (file != INVALID_HANDLE_VALUE && file != nullptr) {
        CloseHandle(file);
    }
}

bool make_hard_link(const char* target, const char* link) { return CreateHardLinkA(link, target, nullptr) != FALSE; }

}  // namespace velmor::testing_support
