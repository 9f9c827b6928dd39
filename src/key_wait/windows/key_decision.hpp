// Windows: which key presses end the wait for a key at the end of a run,
// on a console that reports keys as virtual-key codes with the character
// they give (the Windows console). Pure and portable, so that its whole table is
// tested on every platform; the platform layer only reads the events and
// asks here.
#pragma once

#include <cstdint>

namespace velmor {

struct KeyDown {
    std::uint16_t virtual_key = 0;
    // The 8-bit character the press gives, 0 when it gives none.
    unsigned char character = 0;
    // Left or right key of each kind.
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// True when this key-down event ends the wait. Any press that gives a
// character does; a press that gives none is decided by the key and by one
// modifier, Alt before Ctrl before Shift. Modifier and lock keys alone, and
// keys the table does not name, never end it.
bool ends_key_wait(const KeyDown& key);

}  // namespace velmor
