// Helpers shared by the Win32 platform files only; the portable core never
// includes this header.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "io/io_types.hpp"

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

// How a character that a code page lacks is put into it.
enum class Fit {
    // As the page's stand-in ('?'), never as another character: for what
    // is stored, where a fullwidth or superscript digit must not become a
    // digit (windows/code_page.hpp).
    exact,
    // As the nearest plain form the system knows (the best fit): for text
    // a person reads, where "Acces refuse" reads better than "Acc?s refus?".
    nearest,
};

// `units` (UTF-16) in `code_page`, into `bytes`. False, with the system's
// last error, when the system cannot convert them.
bool to_code_page(std::wstring_view units, UINT code_page, Fit fit, std::string& bytes);

// The exact conversion of the pages that take no flags, by a round trip of
// each character; any page can be given, so that it is tested where the
// system lacks those pages.
bool to_code_page_by_round_trip(std::wstring_view units, UINT code_page, std::string& bytes);

// One ReadFile or WriteFile call, synchronous.
IoResult read_handle(HANDLE handle, unsigned char* data, std::size_t size);
IoResult write_handle(HANDLE handle, const unsigned char* data, std::size_t size);

}  // namespace velmor::win32
