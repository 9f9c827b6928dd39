// Where the one key that ends the wait ends, on a terminal that sends each
// key as bytes (POSIX terminals). Pure and portable, so that every family of
// key is tested as a table; the platform layer only reads bytes one at a
// time and asks here after each, so that it never reads past the key and
// every byte typed after it stays for the next program.
//
// The families: a plain byte; a UTF-8 character (its lead byte and exactly
// the continuation bytes the lead byte calls for); CSI sequences (ESC [,
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
// 0x40-0x7E; the Linux console's F1-F5 are ESC [ [ and one byte); SS3
// sequences (ESC O and one byte); Alt+key (ESC and one key: a plain byte, a
// UTF-8 character, or a CSI or SS3 sequence, as some terminals send for
// Alt+arrow); and Esc alone, which only the absence of a next byte tells
// from the start of a sequence.
#pragma once

#include <cstddef>
#include <span>

namespace velmor {

enum class KeyFamily { plain, character, csi, ss3, alt, escape };

struct KeyScan {
    // True: the first `length` bytes are the whole key and no later byte
    // belongs to it. False: the bytes so far begin a key that may go on,
    // and only the next byte (or its absence) can tell.
    bool complete = false;
    std::size_t length = 0;
    KeyFamily family = KeyFamily::plain;
};

// No key is longer: a sequence that is still going on at this length ends
// here, so that a stream of parameter bytes cannot hold the wait forever.
inline constexpr std::size_t longest_key = 32;

// Scans `bytes`, which start at the key's first byte. With `quiet` set, no
// further byte came within the wait for one: whatever has begun is then the
// key (Esc alone, Alt+[ or Alt+O, or a sequence cut short). A byte that
// cannot belong to the key begun before it ends the key in front of it:
// `length` is then smaller than the bytes given.
KeyScan scan_key(std::span<const unsigned char> bytes, bool quiet = false);

}  // namespace velmor
