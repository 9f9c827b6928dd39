// The redirection over the process's standard handles; see
// redirected_stream.hpp. The handles are Windows' own (not made from an
// inherited Unix descriptor), so under Wine they carry a volume serial
// number and file index as on Windows.
#include <windows.h>

#include "redirected_stream.hpp"

namespace velmor::testing_support {

namespace {

DWORD which(StandardStream stream) {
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

}  // namespace

RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(reinterpret_cast<std::intptr_t>(GetStdHandle(which(stream)))) {
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(which(stream_), file);
}

RedirectedStream::~RedirectedStream() {
    const HANDLE file = GetStdHandle(which(stream_));
    SetStdHandle(which(stream_), reinterpret_cast<HANDLE>(saved_));
    if (file != INVALID_HANDLE_VALUE && file != nullptr) {
        CloseHandle(file);
    }
}

bool make_hard_link(const char* target, const char* link) { return CreateHardLinkA(link, target, nullptr) != FALSE; }

}  // namespace velmor::testing_support
