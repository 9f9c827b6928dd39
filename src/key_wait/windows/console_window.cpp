// The decision on a console's window; see console_window.hpp.
#include "key_wait/windows/console_window.hpp"

namespace velmor {

namespace {

// The window class of Windows' pseudo consoles (conhost in ConPTY mode).
constexpr std::string_view pseudo_console_class = "PseudoConsoleWindow";
// The window class of Wine's consoles; at a Unix terminal a message-only one.
constexpr std::string_view wine_console_class = "WineConsoleClass";

}  // namespace

bool someone_can_press_a_key(const ConsoleWindow& window) {
    if (!window.exists) {
        return false;
    }
    if (window.class_name == pseudo_console_class) {
        return true;
    }
    if (window.session_zero) {
        return false;
    }
    if (window.class_name == wine_console_class && window.place == WindowPlace::message_only) {
        return true;
    }
    return window.place == WindowPlace::own_desktop && window.visible && window.station_visible;
}

}  // namespace velmor
