// The redirection over the process's standard handles; see
// redirected_stream.hpp. The handles are Windows' own (not made from an
// inherited Unix descriptor), so under Wine they carry a volume serial
// number and file index as on Windows.
#include <windows.h>

#include <system_error>

#include "platform/win32_support.hpp"
#include "redirected_stream.hpp"

namespace velmor::testing_support {

// SetStdHandle only swaps the handle the process has on record and closes nothing, so the old
// handle itself is kept, with no duplicate.
RedirectedStream::RedirectedStream(StandardStream stream, const char* path)
    : stream_(stream), saved_(reinterpret_cast<std::intptr_t>(GetStdHandle(win32::std_handle_of(stream)))) {
    // The share modes let others open the file for reading and writing meanwhile; OPEN_EXISTING
    // never creates it.
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(win32::std_handle_of(stream_), file);
}

RedirectedStream::RedirectedStream(StandardStream stream, std::intptr_t open)
    : stream_(stream), saved_(reinterpret_cast<std::intptr_t>(GetStdHandle(win32::std_handle_of(stream)))) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    // The duplicate belongs to this object: the destructor closes it, and `open` stays the
    // caller's to close.
    DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(open), GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetStdHandle(win32::std_handle_of(stream_), copy);
}

RedirectedStream::~RedirectedStream() {
    // Fetched before the old handle goes back, because the object keeps no copy of the redirected
    // one.
    const HANDLE file = GetStdHandle(win32::std_handle_of(stream_));
    SetStdHandle(win32::std_handle_of(stream_), reinterpret_cast<HANDLE>(saved_));
    // GetStdHandle gives null when the stream has no handle and INVALID_HANDLE_VALUE when it
    // fails; neither is there to close.
    if (file != INVALID_HANDLE_VALUE && file != nullptr) {
        CloseHandle(file);
    }
}

PipeWithPendingRead::PipeWithPendingRead() {
    HANDLE read_end = INVALID_HANDLE_VALUE;
    HANDLE write_end = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreatePipe");
    }
    read_end_ = reinterpret_cast<std::intptr_t>(read_end);
    write_end_ = reinterpret_cast<std::intptr_t>(write_end);
    reader_ = std::thread([read_end] {
        char byte = 0;
        DWORD got = 0;
        ReadFile(read_end, &byte, 1, &got, nullptr);
    });
}

PipeWithPendingRead::~PipeWithPendingRead() {
    const char byte = 'x';
    DWORD written = 0;
    // Ends the reader's one-byte ReadFile, so join can return; the handles are closed only after
    // that.
    WriteFile(reinterpret_cast<HANDLE>(write_end_), &byte, 1, &written, nullptr);
    reader_.join();
    CloseHandle(reinterpret_cast<HANDLE>(read_end_));
    CloseHandle(reinterpret_cast<HANDLE>(write_end_));
}

const char* null_device() { return "NUL"; }

// CreateHardLinkA takes the new name first, the reverse of this function's order.
bool make_hard_link(const char* target, const char* link) { return CreateHardLinkA(link, target, nullptr) != FALSE; }

}  // namespace velmor::testing_support
