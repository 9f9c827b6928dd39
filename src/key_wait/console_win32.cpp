// The key wait on the Windows console, and what a console interrupt does.
//
// The console input device is opened by name ("CONIN$"), so the key comes
// from the console whatever standard input is redirected to. For the wait
// the input mode is 0: no line input, no echo, and a Ctrl+C typed at the
// keyboard arrives as an ordinary key press instead of an interrupt. Events
// are read one at a time, so nothing after the deciding press is taken.
//
// The wait needs someone who can press a key (key_wait/windows/console_window.hpp):
// a console window that a person can see, a shown window of the process's
// own desktop on a station shown to a user, or the terminal of a pseudo
// console. A console without a window (CREATE_NO_WINDOW: CI runners, many
// launchers), a hidden or message-only window (Git Bash's and Cygwin's
// hidden console), a window on another station (Cygwin's other way) or a
// station nobody sees (a service, a task run without the user logged on)
// still opens and reads, but nobody can type at it, nor at any console of
// session 0 but a pseudo console's; there the wait ends at once, as on a
// POSIX system without a terminal. That decision and the others on whether
// to wait (key_wait/wait_decision.hpp) are pure; this half only finds out
// the facts. The window's place is asked through its parent: a top-level
// window's is its desktop's window, a message-only window's the parent of
// every message-only window.
//
// Ctrl+C, Ctrl+Break and closing the console end the process at once,
// through the control handler installed when the process starts
// (platform/win32_interrupt.hpp), with the interrupt's usual status
// STATUS_CONTROL_C_EXIT and without the report. Ctrl+Break stays an
// interrupt even in input mode 0, so while the wait has the console in that
// mode it registers a step that puts back the mode it saved: the system's
// default handler would leave the console in mode 0, and cmd.exe does not
// restore it.
#include <windows.h>

#include <cstddef>
#include <string_view>

#include "key_wait/console.hpp"
#include "key_wait/wait_decision.hpp"
#include "key_wait/windows/console_window.hpp"
#include "key_wait/windows/key_decision.hpp"
#include "platform/win32_interrupt.hpp"

namespace velmor {

namespace {

// The mode to put back if an interrupt ends the process during the wait.
// Written only while no step is registered.
HANDLE waiting_console = INVALID_HANDLE_VALUE;
DWORD waiting_saved_mode = 0;

// The interrupt's step during the wait.
void restore_waiting_mode() { SetConsoleMode(waiting_console, waiting_saved_mode); }

KeyDown key_down(const KEY_EVENT_RECORD& event) {
    const DWORD state = event.dwControlKeyState;
    return {.virtual_key = event.wVirtualKeyCode,
            .character = static_cast<unsigned char>(event.uChar.AsciiChar),
            .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
            .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
            .shift = (state & SHIFT_PRESSED) != 0};
}

// The calls of user32 that the decision needs. user32 is loaded here, for
// the decision alone, and not imported: a process that loads it connects to
// a window station and a desktop, which can fail before main in a service
// with a small desktop heap (0xC0000142), and it no longer gets the log-off
// and shut-down events; every run would pay for it, --help too. Once
// loaded it stays: the process ends soon after the wait.
struct User32 {
    decltype(&::GetProcessWindowStation) get_process_window_station = nullptr;
    decltype(&::GetUserObjectInformationW) get_user_object_information = nullptr;
    decltype(&::IsWindow) is_window = nullptr;
    decltype(&::GetClassNameA) get_class_name = nullptr;
    decltype(&::GetAncestor) get_ancestor = nullptr;
    decltype(&::FindWindowExA) find_window_ex = nullptr;
    decltype(&::GetDesktopWindow) get_desktop_window = nullptr;
    decltype(&::IsWindowVisible) is_window_visible = nullptr;
};

template <typename Function>
bool take(HMODULE module, const char* name, Function& function) {
    const FARPROC found = GetProcAddress(module, name);
    // Through the type of a function without parameters, which every
    // compiler lets stand for any other.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
    return found != nullptr;
}

// user32 from the system's own folder only, never from the current
// directory or PATH; false where it or one of its calls is missing (Nano
// Server has none).
bool load_user32(User32& calls) {
    const HMODULE module = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr && take(module, "GetProcessWindowStation", calls.get_process_window_station) &&
           take(module, "GetUserObjectInformationW", calls.get_user_object_information) &&
           take(module, "IsWindow", calls.is_window) && take(module, "GetClassNameA", calls.get_class_name) &&
           take(module, "GetAncestor", calls.get_ancestor) && take(module, "FindWindowExA", calls.find_window_ex) &&
           take(module, "GetDesktopWindow", calls.get_desktop_window) &&
           take(module, "IsWindowVisible", calls.is_window_visible);
}

// What the system says of the console's window, for the decision of
// windows/console_window.hpp.
bool station_shown(const User32& calls) {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = calls.get_process_window_station();
    return station != nullptr &&
           calls.get_user_object_information(station, UOI_FLAGS, &flags, sizeof flags, nullptr) != FALSE &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool someone_at_the_console() {
    ConsoleWindow facts;
    DWORD session = 0;
    facts.session_zero = ProcessIdToSessionId(GetCurrentProcessId(), &session) != FALSE && session == 0;
    User32 calls;
    const HWND window = GetConsoleWindow();
    // Without user32 nothing can be known of a window, and nobody can
    // press a key where no window can be shown.
    if (!load_user32(calls)) {
        return someone_can_press_a_key(facts);
    }
    facts.station_visible = station_shown(calls);
    if (window == nullptr || !calls.is_window(window)) {
        return someone_can_press_a_key(facts);
    }
    facts.exists = true;
    char class_name[64] = {};
    const int length = calls.get_class_name(window, class_name, static_cast<int>(sizeof class_name));
    facts.class_name = std::string_view(class_name, length > 0 ? static_cast<std::size_t>(length) : 0);
    // The parent of a top-level window is its desktop's window; that of a
    // message-only one, the message windows' parent, which is the parent of
    // any window found under HWND_MESSAGE.
    const HWND parent = calls.get_ancestor(window, GA_PARENT);
    const HWND message_window = calls.find_window_ex(HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (parent == calls.get_desktop_window()) {
        facts.place = WindowPlace::own_desktop;
    } else if (parent != nullptr && message_window != nullptr &&
               parent == calls.get_ancestor(message_window, GA_PARENT)) {
        facts.place = WindowPlace::message_only;
    } else {
        facts.place = WindowPlace::elsewhere;
    }
    facts.visible = calls.is_window_visible(window) != FALSE;
    return someone_can_press_a_key(facts);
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
        if (!should_wait(wait_facts())) {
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
    // Without a console nothing more is asked: no window is looked for,
    // and user32 is not loaded.
    WaitFacts wait_facts() const {
        WaitFacts facts{.console_open = handle_ != INVALID_HANDLE_VALUE, .in_foreground = true};
        if (facts.console_open) {
            facts.someone_at_it = someone_at_the_console();
            facts.output_is_pipe = is_pipe(STD_OUTPUT_HANDLE);
            facts.error_is_pipe = is_pipe(STD_ERROR_HANDLE);
        }
        return facts;
    }

    static bool is_pipe(DWORD stream) { return GetFileType(GetStdHandle(stream)) == FILE_TYPE_PIPE; }

    // The step is there before the mode changes and until it is back, and
    // each change is a hold: an interrupt finds the change done or not
    // begun, and puts the saved mode back either way.
    bool set_waiting_mode(DWORD saved) {
        waiting_console = handle_;
        waiting_saved_mode = saved;
        win32::on_interrupt(win32::InterruptSlot::console_mode, restore_waiting_mode);
        bool set = false;
        {
            const win32::InterruptHold hold;
            set = SetConsoleMode(handle_, 0) != FALSE;
        }
        if (!set) {
            win32::on_interrupt(win32::InterruptSlot::console_mode, nullptr);
        }
        return set;
    }

    void restore_mode(DWORD saved) {
        {
            const win32::InterruptHold hold;
            SetConsoleMode(handle_, saved);
        }
        win32::on_interrupt(win32::InterruptSlot::console_mode, nullptr);
    }

    HANDLE handle_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<Win32Console>(); }

}  // namespace velmor
