// Windows: whether anyone can press a key at a Windows console, decided from
// what the system says of the console's window. Pure and portable, so that its
// table runs on every platform; the Win32 half of the key wait asks the system
// and then asks here.
//
// A console's keys come from its window, or from the terminal of a pseudo
// console. Nobody can type at a console without a window (CREATE_NO_WINDOW),
// at a window that is not shown (hidden, or parented to HWND_MESSAGE, as
// Cygwin and Git Bash in mintty hide the console they give a native
// program), at a window on another desktop or window station than the
// process's own (Cygwin's other way: the console made on a hidden station of
// its own, the process back on WinSta0), or at any window of a station that
// is not shown (services, tasks run without the user logged on). A pseudo
// console (Windows Terminal, VS Code, OpenSSH sessions, mintty with
// ConPTY) has a hidden window of its own class whose keys come from the
// terminal, where a person can be, on whatever station the session runs
// (OpenSSH's is not interactive); so does Wine's console at a Unix terminal,
// whose window is a message-only one of Wine's class. In session 0, the
// services' session, no user sees any window since Windows Vista, not even
// a shown console on WinSta0 (a child of a service marked interactive, of
// psexec -s -i 0): there only a pseudo console's terminal has a person,
// as OpenSSH's sessions, which run in session 0 too.
#pragma once

#include <string_view>

namespace velmor {

// Where the console's window sits.
enum class WindowPlace {
    // A top-level window of the process's own desktop.
    own_desktop,
    // A message-only window (parented to HWND_MESSAGE).
    message_only,
    // A window of another desktop, on this station or another.
    elsewhere,
};

struct ConsoleWindow {
    // GetConsoleWindow gave a handle and IsWindow says it names a window
    // (Windows 10 1809 hands out a handle that names none).
    bool exists = false;
    std::string_view class_name;
    WindowPlace place = WindowPlace::own_desktop;
    // IsWindowVisible: shown, minimized included.
    bool visible = false;
    // The process's window station is shown to a user (WSF_VISIBLE).
    bool station_visible = false;
    // The process runs in session 0 (ProcessIdToSessionId).
    bool session_zero = false;
};

bool someone_can_press_a_key(const ConsoleWindow& window);

}  // namespace velmor
