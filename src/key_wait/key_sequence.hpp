// POSIX: where the one key that ends the wait ends, on a terminal that
// sends each key as bytes (POSIX terminals). Pure and portable, so that every family of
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

// No key is longer: a sequence that is still going on at this length ends
// here, so that a stream of parameter bytes cannot hold the wait forever.
inline constexpr std::size_t longest_key = 32;

// Whether `bytes`, which start at the key's first byte, hold the whole key:
// true once its last byte has come, or a byte that cannot belong to the key
// begun before it (a terminal has no look-ahead: that byte is read all the
// same); false while the key may go on, which only the next byte or a pause
// can tell. At a pause, whatever has begun is the key (Esc alone, Alt+[ or
// Alt+O, or a sequence cut short).
bool key_is_complete(std::span<const unsigned char> bytes);

}  // namespace velmor
