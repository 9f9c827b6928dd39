// When the key wait waits on a Windows console: only where a person can see
// the console's window, outside session 0, or types into the terminal of a
// pseudo console, whatever station or session that runs on.
#include "key_wait/windows/console_window.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Checks someone_can_press_a_key against described windows, so no real console is needed. An
// ordinary console window must exist, be shown on its own desktop and a visible station, and lie
// outside session 0. A pseudo console's row needs only an existing window, even in session 0.
// Wine's class passes unshown when it is message-only, but on the desktop it must be shown.
TEST(ConsoleWindow, Table) {
    using enum WindowPlace;
    // The window's fields are positional: whether it exists, its class, its place, whether it is
    // shown, whether its station can be seen, and whether it is in session 0. Most refusals differ
    // from an accepted row in one or two of these, which ties the refusal to them; keep that when
    // adding rows.
    const struct {
        const char* what;
        ConsoleWindow window;
        bool waits;
    } cases[] = {
        {"a console window at the desktop", {true, "ConsoleWindowClass", own_desktop, true, true, false}, true},
        {"no window (CREATE_NO_WINDOW)", {false, "", own_desktop, false, true, false}, false},
        {"a hidden window", {true, "ConsoleWindowClass", own_desktop, false, true, false}, false},
        {"parented to HWND_MESSAGE", {true, "ConsoleWindowClass", message_only, false, true, false}, false},
        {"shown on a hidden station of its own", {true, "ConsoleWindowClass", elsewhere, true, true, false}, false},
        {"on a station nobody sees (a service)", {true, "ConsoleWindowClass", own_desktop, true, false, false}, false},
        {"Windows Terminal", {true, "PseudoConsoleWindow", own_desktop, false, true, false}, true},
        {"an OpenSSH session", {true, "PseudoConsoleWindow", own_desktop, false, false, false}, true},
        {"a pseudo console's handle that names no window",
         {false, "PseudoConsoleWindow", own_desktop, false, true, false},
         false},
        {"Wine at a Unix terminal", {true, "WineConsoleClass", message_only, false, true, false}, true},
        {"Wine's console on a hidden station", {true, "WineConsoleClass", elsewhere, false, true, false}, false},
        {"Wine's console window, shown", {true, "WineConsoleClass", own_desktop, true, true, false}, true},
        {"Wine's console window, hidden", {true, "WineConsoleClass", own_desktop, false, true, false}, false},
        {"a shown console in session 0 (psexec -s -i 0)",
         {true, "ConsoleWindowClass", own_desktop, true, true, true},
         false},
        {"an OpenSSH session in session 0", {true, "PseudoConsoleWindow", own_desktop, false, false, true}, true},
        {"Wine at a Unix terminal, in session 0", {true, "WineConsoleClass", message_only, false, true, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(someone_can_press_a_key(c.window), c.waits) << c.what;
    }
}

}  // namespace
}  // namespace velmor
