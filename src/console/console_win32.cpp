// The key wait on the Windows console. The console input device is opened
// by name ("CONIN$"), so the key comes from the console whatever standard
// input is redirected to. For the wait the input mode is 0: no line input,
// no echo, and Ctrl+C arrives as an ordinary key press instead of ending the
// process. Events are read one at a time, so nothing after the deciding
// press is taken from the console.
#include <windows.h>

#include "console/console.hpp"
#include "console/key_decision.hpp"

namespace velmor {

namespace {

KeyDown key_down(const KEY_EVENT_RECORD& event) {
    const DWORD state = event.dwControlKeyState;
    return {.virtual_key = event.wVirtualKeyCode,
            .character = static_cast<unsigned char>(event.uChar.AsciiChar),
            .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
            .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
            .shift = (state & SHIFT_PRESSED) != 0};
}

class Win32Console final : public Console {
public:
    // A failed open is not noticed here; the wait then ends at once.
    Win32Console()
        : handle_(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}

    ~Win32Console() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }

    void wait_for_key() override {
        DWORD saved = 0;
        if (!GetConsoleMode(handle_, &saved)) {
            return;
        }
        if (!SetConsoleMode(handle_, 0)) {
            return;
        }
        for (;;) {
            INPUT_RECORD record;
            DWORD got = 0;
            // The read blocks until an event is there; one that returns
            // nothing is taken as a console that cannot be read, never as a
            // reason to spin.
            if (!ReadConsoleInputA(handle_, &record, 1, &got) || got != 1) {
                break;
            }
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
                ends_key_wait(key_down(record.Event.KeyEvent))) {
                break;
            }
        }
        SetConsoleMode(handle_, saved);
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<Win32Console>(); }

}  // namespace velmor
