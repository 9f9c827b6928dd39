// The key wait on the Windows console, and what a console interrupt does.
//
// The console input device is opened by name ("CONIN$"), so the key comes
// from the console whatever standard input is redirected to. For the wait
// the input mode is 0: no line input, no echo, and a Ctrl+C typed at the
// keyboard arrives as an ordinary key press instead of an interrupt. Events
// are read one at a time, so nothing after the deciding press is taken.
//
// The wait needs someone who can press a key: a console window that is a
// real window, on a window station that is shown to a user. A console
// without a window (a process started with CREATE_NO_WINDOW: CI runners,
// many launchers) still opens and reads, but nobody can type at it, and
// neither can anyone at a console whose window sits on an invisible window
// station (a service, a scheduled task that runs whether the user is logged
// on or not); there the wait ends at once, as on a POSIX system without a
// terminal. Nor is there a wait when standard output is a pipe: the console
// is the pager's then. IsWindow guards against Windows 10 1809 (and Server 2019),
// which hands out a window handle that names no window under
// CREATE_NO_WINDOW. Windows Terminal and other pseudo consoles give their
// processes a real, hidden window on the user's station, so they wait.
//
// Ctrl+C, Ctrl+Break and closing the console end the process at once,
// through the control handler installed when the console is opened, with
// the interrupt's usual status STATUS_CONTROL_C_EXIT and without the report.
// Ctrl+Break stays an interrupt even in input mode 0, so the handler first
// puts back the input mode the wait saved: the system's default handler
// would leave the console in mode 0, and cmd.exe does not restore it.
// During the capture it cuts a part line off the number file as well.
#include <windows.h>

#include "key_wait/console.hpp"
#include "key_wait/key_decision.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

// The mode to put back if an interrupt ends the process during the wait.
// The interrupt lock keeps the main thread from changing the mode between
// the handler's restore and the end of the process: the handler takes it
// and never gives it back.
HANDLE waiting_console = INVALID_HANDLE_VALUE;  // guarded by the interrupt lock
DWORD waiting_saved_mode = 0;                   // guarded by the interrupt lock
bool waiting = false;                           // guarded by the interrupt lock

BOOL WINAPI end_on_interrupt(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        break;
    default:
        return FALSE;  // log-off and shut-down reach services only
    }
    AcquireSRWLockExclusive(&win32::interrupt_lock());
    if (waiting) {
        SetConsoleMode(waiting_console, waiting_saved_mode);
    }
    win32::cut_back_number_file();
    // Nothing of the process may run on: not the report, not the
    // destructors. Every stored entry is already with the system.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

KeyDown key_down(const KEY_EVENT_RECORD& event) {
    const DWORD state = event.dwControlKeyState;
    return {.virtual_key = event.wVirtualKeyCode,
            .character = static_cast<unsigned char>(event.uChar.AsciiChar),
            .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
            .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
            .shift = (state & SHIFT_PRESSED) != 0};
}

bool someone_can_press_a_key() {
    const HWND window = GetConsoleWindow();
    if (window == nullptr || !IsWindow(window)) {
        return false;
    }
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    return station != nullptr &&
           GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) != FALSE &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

class Win32Console final : public Console {
public:
    // A failed open is not noticed here; the wait then ends at once.
    Win32Console()
        : handle_(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {
        SetConsoleCtrlHandler(end_on_interrupt, TRUE);
    }

    ~Win32Console() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }

    void wait_for_key() override {
        if (!someone_can_press_a_key()) {
            return;
        }
        // velmor | more: the key is the pager's.
        if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE) {
            return;
        }
        DWORD saved = 0;
        if (!GetConsoleMode(handle_, &saved)) {
            return;
        }
        if (!set_waiting_mode(saved)) {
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
        restore_mode(saved);
    }

private:
    bool set_waiting_mode(DWORD saved) {
        AcquireSRWLockExclusive(&win32::interrupt_lock());
        waiting_console = handle_;
        waiting_saved_mode = saved;
        waiting = SetConsoleMode(handle_, 0) != FALSE;
        const bool set = waiting;
        ReleaseSRWLockExclusive(&win32::interrupt_lock());
        return set;
    }

    void restore_mode(DWORD saved) {
        AcquireSRWLockExclusive(&win32::interrupt_lock());
        SetConsoleMode(handle_, saved);
        waiting = false;
        ReleaseSRWLockExclusive(&win32::interrupt_lock());
    }

    HANDLE handle_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<Win32Console>(); }

}  // namespace velmor
