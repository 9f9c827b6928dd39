// Windows reason texts: the system's own message for a GetLastError() code,
// in the same shape as strerror(3) gives on POSIX (one line, no full stop),
// so that every message reads "velmor: what: why". The message is taken as
// UTF-16 and converted for where standard error goes: a console shows its
// output code page (850, 866, 65001, ...), while a file or pipe gets the
// ANSI code page (1252, 1251, ...), the one Windows programs read text in.
// Letters the target page lacks come out as the system's nearest fit, on
// purpose: a person reads the message, and "Acces refuse" reads better than
// "Acc?s refus?". Stored input never takes that path (Fit::exact). Messages
// end with CR LF, as the report does, so that `2> err.txt` holds one kind of
// line end.
#include <windows.h>

#include <string>

#include "diagnostics/os_error.hpp"
#include "diagnostics/windows/reason_text.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

std::u16string system_message(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message;
    if (length > 0 && text != nullptr) {
        // wchar_t is UTF-16 on Windows, the same code units as char16_t.
        message.assign(reinterpret_cast<const char16_t*>(text), length);
    }
    LocalFree(text);
    return message;
}

UINT code_page_of_standard_error() {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        if (const UINT console = GetConsoleOutputCP(); console != 0) {
            return console;
        }
    }
    return CP_ACP;
}

std::string in_code_page(const std::u16string& text, UINT code_page) {
    std::string bytes;
    if (!win32::to_code_page(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()), code_page,
                             win32::Fit::nearest, bytes)) {
        return {};
    }
    return bytes;
}

}  // namespace

std::string describe(OsError error) {
    const auto code = static_cast<DWORD>(error.code);
    std::string reason = in_code_page(one_line_reason(system_message(code)), code_page_of_standard_error());
    if (reason.empty()) {
        return "Unknown error " + std::to_string(code);
    }
    return reason;
}

std::string_view message_line_end() { return "\r\n"; }

}  // namespace velmor
