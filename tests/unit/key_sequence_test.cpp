// Where the one key ends in the bytes a terminal sends: every family of key
// with type-ahead after it, keys cut short by a pause, bytes that cannot
// belong to the key begun before them, and the bound on a key's length.
// Each case is also fed byte by byte, as the key wait reads, to show that it
// reads exactly the key's bytes and not one more.
#include "key_wait/key_sequence.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

// Runs scan_key on literal bytes and checks whether the key is complete, how long it is and which
// family it belongs to. scan wraps a string as the scanner's input, with quiet set when a pause
// followed the last byte. bytes_taken repeats that scan on growing prefixes, while whole_key
// compares one result with the expected length and family. The tables use these helpers to set the
// answer for a whole burst beside the answer for its prefixes.
KeyScan scan(const std::string& bytes, bool quiet = false) {
    // The size goes with the pointer because a zero byte is input too, as in the Ctrl+@ row. Plain
    // char may be signed, and 0xC3 would then be negative without the cast.
    return scan_key({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, quiet);
}

// How many bytes the key wait takes from a burst: one at a time until the
// scan says the key is complete, or until the burst runs out (a pause).
std::size_t bytes_taken(const std::string& burst) {
    // For ESC [ 1 ; 5 C x, the prefixes of one to five bytes must stay incomplete and the sixth
    // returns 6. A scan that completes too early therefore shows as a smaller count.
    for (std::size_t n = 1; n <= burst.size(); ++n) {
        if (scan(burst.substr(0, n)).complete) {
            return n;
        }
    }
    return burst.size();
}

const char* family_name(KeyFamily family) {
    switch (family) {
        case KeyFamily::plain: return "plain";
        case KeyFamily::character: return "character";
        case KeyFamily::csi: return "csi";
        case KeyFamily::ss3: return "ss3";
        case KeyFamily::alt: return "alt";
        case KeyFamily::escape: return "escape";
    }
    // Reached only for a value outside the enumerators; having no default lets a compiler with
    // switch warnings report a family that lacks a case.
    return "?";
}

::testing::AssertionResult whole_key(const KeyScan& r, std::size_t length, KeyFamily family) {
    if (r.complete && r.length == length && r.family == family) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << (r.complete ? "a key of " : "incomplete: ") << r.length << " bytes, "
                                         << family_name(r.family) << "; expected " << length << " bytes, "
                                         << family_name(family);
}

TEST(KeySequence, BurstsEndAfterTheFirstKey) {
    // Every burst holds at least one byte more than its key, so a scan that never completes
    // returns the burst's size and fails the count. Some literals are split because a hex escape
    // swallows the hex digits after it, such as the "ab" after \x7f. The Ctrl+@ string needs its
    // explicit length, or it would end at the zero byte.
    const struct {
        const char* name;
        std::string burst;
        std::size_t length;
        KeyFamily family;
    } cases[] = {
        {"letter", "xecho hi\r", 1, KeyFamily::plain},
        {"Enter", "\rls\r", 1, KeyFamily::plain},
        {"line feed", "\nab", 1, KeyFamily::plain},
        {"Tab", "\tab", 1, KeyFamily::plain},
        {"Space", " ab", 1, KeyFamily::plain},
        {"Backspace", "\x7f" "ab", 1, KeyFamily::plain},
        {"Ctrl+H", "\x08" "ab", 1, KeyFamily::plain},
        {"Ctrl+C", "\x03" "ab", 1, KeyFamily::plain},
        {"Ctrl+@", std::string("\0ab", 3), 1, KeyFamily::plain},
        {"two-byte character", "\xC3\xA9xy", 2, KeyFamily::character},
        {"three-byte character", "\xE2\x82\xAC\xC3\xA9", 3, KeyFamily::character},
        {"highest three-byte lead", "\xEF\xBC\x81x", 3, KeyFamily::character},
        {"four-byte character", "\xF0\x9F\x98\x80z", 4, KeyFamily::character},
        {"stray continuation byte", "\x80\xBF", 1, KeyFamily::plain},
        {"Latin-1 byte no lead of UTF-8", "\xFF" "a", 1, KeyFamily::plain},
        {"C0 lead, never UTF-8", "\xC0\x80", 1, KeyFamily::plain},
        {"C1 lead, never UTF-8", "\xC1\xBF", 1, KeyFamily::plain},
        {"lowest two-byte lead", "\xC2\x80x", 2, KeyFamily::character},
        {"right arrow", "\x1b[Cls", 3, KeyFamily::csi},
        {"Home", "\x1b[1~x", 4, KeyFamily::csi},
        {"End, xterm", "\x1b[Fx", 3, KeyFamily::csi},
        {"F5", "\x1b[15~x", 5, KeyFamily::csi},
        {"F12", "\x1b[24~\x1b[A", 5, KeyFamily::csi},
        {"Ctrl+right", "\x1b[1;5Cx", 6, KeyFamily::csi},
        {"Ctrl+Shift+F12", "\x1b[24;6~x", 7, KeyFamily::csi},
        {"private parameters", "\x1b[?1;2cx", 7, KeyFamily::csi},
        {"intermediate byte", "\x1b[1 qx", 5, KeyFamily::csi},
        {"lowest final byte", "\x1b[2@x", 4, KeyFamily::csi},
        {"Linux console F1", "\x1b[[Ax", 4, KeyFamily::csi},
        {"F1", "\x1bOPx", 3, KeyFamily::ss3},
        {"F4", "\x1bOS\x1bOP", 3, KeyFamily::ss3},
        {"keypad Enter", "\x1bOMx", 3, KeyFamily::ss3},
        {"keypad space", "\x1bO x", 3, KeyFamily::ss3},
        {"ESC O and the highest ASCII byte", "\x1bO~x", 3, KeyFamily::ss3},
        {"Alt+letter", "\x1bxecho", 2, KeyFamily::alt},
        {"Alt+Enter", "\x1b\rx", 2, KeyFamily::alt},
        {"Alt+Backspace", "\x1b\x7fx", 2, KeyFamily::alt},
        {"Alt+two-byte character", "\x1b\xC3\xA9x", 3, KeyFamily::alt},
        {"Alt+three-byte character", "\x1b\xE2\x82\xACx", 4, KeyFamily::alt},
        {"Alt+up, ESC before a CSI", "\x1b\x1b[Ax", 4, KeyFamily::alt},
        {"Alt+F1, ESC before an SS3", "\x1b\x1bOPx", 4, KeyFamily::alt},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(whole_key(scan(c.burst), c.length, c.family)) << c.name;
        EXPECT_EQ(bytes_taken(c.burst), c.length) << c.name << ": read byte by byte";
    }
}

TEST(KeySequence, PauseDecidesKeysThatCouldGoOn) {
    // The family depends on how far the key got: ESC [ alone is Alt+[, but one parameter or a
    // second [ already makes it csi.
    const struct {
        const char* name;
        std::string bytes;  // all that came before the pause
        KeyFamily family;
    } cases[] = {
        {"Esc alone", "\x1b", KeyFamily::escape},
        {"Alt+[", "\x1b[", KeyFamily::alt},
        {"Alt+O", "\x1bO", KeyFamily::alt},
        {"Alt+Esc", "\x1b\x1b", KeyFamily::alt},
        {"CSI cut short", "\x1b[1;5", KeyFamily::csi},
        {"CSI cut short after an intermediate", "\x1b[2$", KeyFamily::csi},
        {"Linux console F-key cut short", "\x1b[[", KeyFamily::csi},
        {"character cut short", "\xE2\x82", KeyFamily::character},
        {"Alt+character cut short", "\x1b\xC3", KeyFamily::alt},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(scan(c.bytes).complete) << c.name << ": the next byte may still belong";
        EXPECT_TRUE(whole_key(scan(c.bytes, true), c.bytes.size(), c.family)) << c.name << ": all that came";
    }
}

TEST(KeySequence, ByteThatCannotBelongEndsTheKeyBeforeIt) {
    // The length leaves out the breaking byte. In ESC [ space 1 q the space is an intermediate,
    // after which the parameter 1 cannot follow, so the key is the first 3 bytes.
    const struct {
        const char* name;
        std::string bytes;
        std::size_t length;
        KeyFamily family;
    } cases[] = {
        {"lead byte, then ASCII", "\xC3" "a", 1, KeyFamily::character},
        {"lead byte, then another lead", "\xE2\x82\xC3\xA9", 2, KeyFamily::character},
        {"CSI, then a control byte", "\x1b[1\r", 3, KeyFamily::csi},
        {"ESC [, then a byte above ASCII", "\x1b[\xC3\xA9", 2, KeyFamily::alt},
        {"CSI, parameter after an intermediate", "\x1b[ 1q", 3, KeyFamily::csi},
        {"CSI, highest parameter byte after an intermediate", "\x1b[ ?q", 3, KeyFamily::csi},
        {"CSI, then Esc", "\x1b[1\x1b[A", 3, KeyFamily::csi},
        {"ESC O, then a control byte", "\x1bO\r", 2, KeyFamily::alt},
        {"ESC ESC, then a letter", "\x1b\x1bx", 2, KeyFamily::alt},
        {"Alt+lead byte, then ASCII", "\x1b\xC3x", 2, KeyFamily::alt},
    };
    // Both checks are needed: for 0xC3 then "a", bytes_taken would return 2 even if no prefix were
    // complete, since the burst ends there. The scan without quiet shows that the breaking byte
    // alone settles the key.
    for (const auto& c : cases) {
        EXPECT_TRUE(whole_key(scan(c.bytes), c.length, c.family)) << c.name;
        // A terminal has no look-ahead: the breaking byte is known, and
        // taken, only once it is read.
        EXPECT_EQ(bytes_taken(c.bytes), c.length + 1) << c.name << ": read byte by byte";
    }
}

TEST(KeySequence, NoKeyIsLongerThanTheBound) {
    // These 102 bytes hold no final byte, so only the bound can complete the key. The burst must
    // stay longer than longest_key, or it would run out before the cut.
    const std::string endless = "\x1b[" + std::string(100, '1');
    EXPECT_EQ(scan(endless).length, longest_key);
    EXPECT_EQ(bytes_taken(endless), longest_key);
    EXPECT_FALSE(scan(endless.substr(0, longest_key - 1)).complete);
}

TEST(KeySequence, NothingYetIsNoKey) {
    EXPECT_FALSE(scan("").complete);
    // A pause completes a key only if at least one byte came before it.
    EXPECT_FALSE(scan("", true).complete);
}

}  // namespace
}  // namespace velmor
