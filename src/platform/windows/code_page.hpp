// Windows: how Windows text in UTF-16 is put into a code page so that no
// character becomes another one that only looks like it. Without a flag,
// WideCharToMultiByte falls back on the system's "best fit": at 1252, 850 or
// 437 a fullwidth digit becomes the digit, a superscript five a 5 and infinity
// an 8, so a typed "１２" would be stored, and reported, as 12. Which way a page
// takes is decided here, without a system call, so that its table runs on every
// platform.
#pragma once

namespace velmor {

enum class ExactConversion {
    // The page takes WC_NO_BEST_FIT_CHARS: a character it lacks becomes
    // its stand-in ('?').
    no_best_fit_flag,
    // UTF-8 and GB18030 give every character bytes of its own; they take
    // no such flag and need none.
    every_character,
    // The pages that take no flags and have no room for every character
    // (the ISO-2022 pages, HZ, ISCII, UTF-7): each character is converted
    // back, and one that does not come back as itself becomes '?'.
    round_trip,
};

ExactConversion exact_conversion(unsigned code_page);

}  // namespace velmor
