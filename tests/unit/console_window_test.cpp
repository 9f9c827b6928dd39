// When the key wait waits on a Windows console: only where a person can see
// the console's window, or types into the terminal of a pseudo console,
// whatever station that runs on.
#include "key_wait/console_window.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ConsoleWindow, Table) {
    using enum WindowPlace;
    const struct {
        const char* what;
        ConsoleWindow window;
        bool waits;
    } cases[] = {
        {"a console window at the desktop", {true, "ConsoleWindowClass", own_desktop, true, true}, true},
        {"no window (CREATE_NO_WINDOW)", {false, "", own_desktop, false, true}, false},
        {"a hidden window", {true, "ConsoleWindowClass", own_desktop, false, true}, false},
        {"parented to HWND_MESSAGE", {true, "ConsoleWindowClass", message_only, false, true}, false},
        {"shown on a hidden station of its own", {true, "ConsoleWindowClass", elsewhere, true, true}, false},
        {"on a station nobody sees (a service)", {true, "ConsoleWindowClass", own_desktop, true, false}, false},
        {"Windows Terminal", {true, "PseudoConsoleWindow", own_desktop, false, true}, true},
        {"an OpenSSH session", {true, "PseudoConsoleWindow", own_desktop, false, false}, true},
        {"a pseudo console's handle that names no window",
         {false, "PseudoConsoleWindow", own_desktop, false, true},
         false},
        {"Wine at a Unix terminal", {true, "WineConsoleClass", message_only, false, true}, true},
        {"Wine's console on a hidden station", {true, "WineConsoleClass", elsewhere, false, true}, false},
        {"Wine's console window, shown", {true, "WineConsoleClass", own_desktop, true, true}, true},
        {"Wine's console window, hidden", {true, "WineConsoleClass", own_desktop, false, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(someone_can_press_a_key(c.window), c.waits) << c.what;
    }
}

}  // namespace
}  // namespace velmor
