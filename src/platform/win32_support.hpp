// Helpers shared by the Win32 platform files only; the portable core never
// includes this header.
#pragma once

#include <windows.h>

#include <cstddef>

#include "io_types.hpp"

namespace velmor::win32 {

// The count for one ReadFile or WriteFile call, which takes a DWORD: a
// larger request moves in several calls, each a short count.
DWORD call_size(std::size_t size);

// The GetStdHandle / SetStdHandle name of a standard stream.
DWORD std_handle_of(StandardStream stream);

// GetLastError() of this thread.
OsError last_error();

// Whether a handle names something: GetStdHandle gives null for a process
// started without that handle, and a failed open gives
// INVALID_HANDLE_VALUE.
bool usable(HANDLE handle);

// One ReadFile or WriteFile call, synchronous.
IoResult read_handle(HANDLE handle, unsigned char* data, std::size_t size);
IoResult write_handle(HANDLE handle, const unsigned char* data, std::size_t size);

}  // namespace velmor::win32
