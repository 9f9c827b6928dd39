// The Win32 helpers; see win32_support.hpp.
#include "platform/win32_support.hpp"

#include <algorithm>
#include <iterator>

#include "platform/windows/code_page.hpp"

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

namespace {

// One WideCharToMultiByte into `bytes`, sized by a first call.
bool convert(std::wstring_view units, UINT code_page, DWORD flags, std::string& bytes) {
    bytes.clear();
    if (units.empty()) {
        return true;
    }
    const int count = static_cast<int>(units.size());
    const int size = WideCharToMultiByte(code_page, flags, units.data(), count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    return WideCharToMultiByte(code_page, flags, units.data(), count, bytes.data(), size, nullptr, nullptr) == size;
}

// Whether `bytes` read back in `code_page` are `units` again. One unit more
// than `units` holds is room enough to see that they are not.
bool comes_back(std::string_view bytes, UINT code_page, std::wstring_view units) {
    std::wstring back(units.size() + 1, L'\0');
    const int count = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), back.data(),
                                          static_cast<int>(back.size()));
    return count >= 0 && std::wstring_view(back.data(), static_cast<std::size_t>(count)) == units;
}

}  // namespace

bool to_code_page_by_round_trip(std::wstring_view units, UINT code_page, std::string& bytes) {
    // Most text comes back whole at the first try.
    if (!convert(units, code_page, 0, bytes)) {
        return false;
    }
    if (comes_back(bytes, code_page, units)) {
        return true;
    }
    // Else character by character, a pair of surrogates as one: whatever
    // does not come back as itself becomes '?', which every page has.
    std::wstring kept;
    kept.reserve(units.size());
    std::string one;
    for (std::size_t i = 0; i < units.size();) {
        const bool pair = i + 1 < units.size() && IS_HIGH_SURROGATE(units[i]) && IS_LOW_SURROGATE(units[i + 1]);
        const std::wstring_view character = units.substr(i, pair ? 2 : 1);
        if (convert(character, code_page, 0, one) && comes_back(one, code_page, character)) {
            kept += character;
        } else {
            kept += L'?';
        }
        i += character.size();
    }
    return convert(kept, code_page, 0, bytes);
}

bool to_code_page(std::wstring_view units, UINT code_page, Fit fit, std::string& bytes) {
    if (fit == Fit::nearest) {
        return convert(units, code_page, 0, bytes);
    }
    switch (exact_conversion(code_page)) {
    case ExactConversion::every_character:
        return convert(units, code_page, 0, bytes);
    case ExactConversion::round_trip:
        return to_code_page_by_round_trip(units, code_page, bytes);
    case ExactConversion::no_best_fit_flag:
        break;
    }
    if (convert(units, code_page, WC_NO_BEST_FIT_CHARS, bytes)) {
        return true;
    }
    // A page of the system's that the table does not know to refuse the flag.
    if (GetLastError() == ERROR_INVALID_FLAGS) {
        return to_code_page_by_round_trip(units, code_page, bytes);
    }
    return false;
}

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
