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

bool complete(const std::string& bytes) {
    return key_is_complete({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// How many bytes the key wait takes from a burst: one at a time until the
// scan says the key is complete, or until the burst runs out (a pause).
std::size_t bytes_taken(const std::string& burst) {
    for (std::size_t n = 1; n <= burst.size(); ++n) {
        if (complete(burst.substr(0, n))) {
            return n;
        }
    }
    return burst.size();
}

TEST(KeySequence, BurstsEndAfterTheFirstKey) {
    const struct {
        const char* name;
        std::string burst;
        std::size_t length;
    } cases[] = {
        {"letter", "xecho hi\r", 1},
        {"Enter", "\rls\r", 1},
        {"line feed", "\nab", 1},
        {"Tab", "\tab", 1},
        {"Space", " ab", 1},
        {"Backspace",
         "\x7f"
         "ab",
         1},
        {"Ctrl+H",
         "\x08"
         "ab",
         1},
        {"Ctrl+C",
         "\x03"
         "ab",
         1},
        {"Ctrl+@", std::string("\0ab", 3), 1},
        {"two-byte character", "\xC3\xA9xy", 2},
        {"three-byte character", "\xE2\x82\xAC\xC3\xA9", 3},
        {"lowest three-byte lead", "\xE0\xA4\x85x", 3},
        {"highest three-byte lead", "\xEF\xBC\x81x", 3},
        {"four-byte character", "\xF0\x9F\x98\x80z", 4},
        {"stray continuation byte", "\x80\xBF", 1},
        {"Latin-1 byte no lead of UTF-8",
         "\xFF"
         "a",
         1},
        {"C0 lead, never UTF-8", "\xC0\x80", 1},
        {"C1 lead, never UTF-8", "\xC1\xBF", 1},
        {"lowest two-byte lead", "\xC2\x80x", 2},
        {"right arrow", "\x1b[Cls", 3},
        {"Home", "\x1b[1~x", 4},
        {"End, xterm", "\x1b[Fx", 3},
        {"F5", "\x1b[15~x", 5},
        {"F12", "\x1b[24~\x1b[A", 5},
        {"Ctrl+right", "\x1b[1;5Cx", 6},
        {"Ctrl+Shift+F12", "\x1b[24;6~x", 7},
        {"private parameters", "\x1b[?1;2cx", 7},
        {"intermediate byte", "\x1b[1 qx", 5},
        {"lowest final byte", "\x1b[2@x", 4},
        {"Linux console F1", "\x1b[[Ax", 4},
        {"longest whole sequence", "\x1b[" + std::string(29, '1') + "~x", 32},
        {"sequence past the longest key, cut", "\x1b[" + std::string(30, '1') + "~x", 32},
        {"F1", "\x1bOPx", 3},
        {"F4", "\x1bOS\x1bOP", 3},
        {"keypad Enter", "\x1bOMx", 3},
        {"keypad space", "\x1bO x", 3},
        {"ESC O and the highest ASCII byte", "\x1bO~x", 3},
        {"Alt+letter", "\x1bxecho", 2},
        {"Alt+Enter", "\x1b\rx", 2},
        {"Alt+Backspace", "\x1b\x7fx", 2},
        {"Alt+two-byte character", "\x1b\xC3\xA9x", 3},
        {"Alt+three-byte character", "\x1b\xE2\x82\xACx", 4},
        {"Alt+up, ESC before a CSI", "\x1b\x1b[Ax", 4},
        {"Alt+F1, ESC before an SS3", "\x1b\x1bOPx", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytes_taken(c.burst), c.length) << c.name << ": read byte by byte";
        EXPECT_TRUE(complete(c.burst)) << c.name;
    }
}

TEST(KeySequence, PauseDecidesKeysThatCouldGoOn) {
    const struct {
        const char* name;
        std::string bytes;  // all that came before the pause
    } cases[] = {
        {"Esc alone", "\x1b"},
        {"Alt+[", "\x1b["},
        {"Alt+O", "\x1bO"},
        {"Alt+Esc", "\x1b\x1b"},
        {"CSI cut short", "\x1b[1;5"},
        {"CSI cut short after an intermediate", "\x1b[2$"},
        {"Linux console F-key cut short", "\x1b[["},
        {"character cut short", "\xE2\x82"},
        {"Alt+character cut short", "\x1b\xC3"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(complete(c.bytes)) << c.name << ": the next byte may still belong";
    }
}

TEST(KeySequence, ByteThatCannotBelongEndsTheKeyBeforeIt) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"lead byte, then ASCII",
         "\xC3"
         "a",
         1},
        {"lead byte, then another lead", "\xE2\x82\xC3\xA9", 2},
        {"CSI, then a control byte", "\x1b[1\r", 3},
        {"ESC [, then a byte above ASCII", "\x1b[\xC3\xA9", 2},
        {"CSI, parameter after an intermediate", "\x1b[ 1q", 3},
        {"CSI, highest parameter byte after an intermediate", "\x1b[ ?q", 3},
        {"CSI, then Esc", "\x1b[1\x1b[A", 3},
        {"ESC O, then a control byte", "\x1bO\r", 2},
        {"ESC ESC, then a letter", "\x1b\x1bx", 2},
        {"Alt+lead byte, then ASCII", "\x1b\xC3x", 2},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(complete(c.bytes.substr(0, c.length))) << c.name;
        // A terminal has no look-ahead: the breaking byte is known, and
        // taken, only once it is read.
        EXPECT_EQ(bytes_taken(c.bytes), c.length + 1) << c.name << ": read byte by byte";
    }
}

TEST(KeySequence, NoKeyIsLongerThanTheBound) {
    const std::string endless = "\x1b[" + std::string(100, '1');
    EXPECT_EQ(bytes_taken(endless), longest_key);
    EXPECT_FALSE(complete(endless.substr(0, longest_key - 1)));
}

TEST(KeySequence, NothingYetIsNoKey) { EXPECT_FALSE(complete("")); }

}  // namespace
}  // namespace velmor
