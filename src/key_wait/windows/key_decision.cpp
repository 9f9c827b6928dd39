// The key table; see key_decision.hpp. Virtual-key codes are those of the
// Windows console, punctuation keys named by their place on a US keyboard.
#include "key_wait/windows/key_decision.hpp"

namespace velmor {

namespace {

enum class Held { none, shift, ctrl, alt };

Held deciding_modifier(const KeyDown& key) {
    if (key.alt) {
        return Held::alt;
    }
    if (key.ctrl) {
        return Held::ctrl;
    }
    return key.shift ? Held::shift : Held::none;
}

bool in_range(unsigned code, unsigned first, unsigned last) { return code >= first && code <= last; }

}  // namespace

bool ends_key_wait(const KeyDown& key) {
    if (key.character != 0) {
        return true;
    }
    const unsigned vk = key.virtual_key;
    const Held held = deciding_modifier(key);
    switch (vk) {
    case 0x08:  // Backspace
    case 0x09:  // Tab
    case 0x0D:  // Enter
    case 0x1B:  // Esc
    case 0x20:  // Space
    case 0x2D:  // Insert
    case 0x2E:  // Delete
    case 0x6A:  // keypad multiply
    case 0x6B:  // keypad add
    case 0x6D:  // keypad subtract
    case 0x6E:  // keypad decimal point
    case 0x6F:  // keypad divide
    case 0xBD:  // minus
    case 0xDB:  // left bracket
    case 0xDC:  // backslash
    case 0xDD:  // right bracket
        return true;
    case 0xBA:  // semicolon
    case 0xBB:  // equals
    case 0xBC:  // comma
    case 0xBE:  // full stop
    case 0xBF:  // slash
    case 0xC0:  // grave accent
    case 0xDE:  // apostrophe
        return held != Held::ctrl;
    default:
        break;
    }
    if (in_range(vk, 0x21, 0x28)) {  // Page Up, Page Down, End, Home, the arrows
        return true;
    }
    if (in_range(vk, 0x30, 0x39)) {  // digits of the main block
        // With Ctrl, 2 and 6 are the keys of the control codes NUL and RS
        // (Ctrl+@, Ctrl+^ on a US keyboard); the other digits are no key.
        return held != Held::ctrl || vk == 0x32 || vk == 0x36;
    }
    if (in_range(vk, 0x41, 0x5A)) {  // letters
        return true;
    }
    if (in_range(vk, 0x60, 0x69)) {  // keypad digits
        return held != Held::alt;
    }
    return in_range(vk, 0x70, 0x7B);  // F1 to F12
}

}  // namespace velmor
