// The table of key presses that end the wait for a key, row by row and
// column by column, and the precedence of the modifiers. The counts per
// column show that no key outside the named rows ends the wait.
#include "key_wait/windows/key_decision.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmor {
namespace {

enum class Column { none, shift, ctrl, alt };

KeyDown press(std::uint16_t vk, Column column) {
    return {vk, 0, column == Column::alt, column == Column::ctrl, column == Column::shift};
}

std::string name(std::uint16_t vk, Column column) {
    static const char* const columns[] = {"", "Shift+", "Ctrl+", "Alt+"};
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", vk);
    return std::string(columns[static_cast<int>(column)]) + "vk " + hex;
}

constexpr Column all_columns[] = {Column::none, Column::shift, Column::ctrl, Column::alt};

TEST(KeyDecision, PressesWithoutACharacter) {
    struct Row {
        const char* keys;
        std::vector<std::uint16_t> codes;
        bool none, shift, ctrl, alt;  // true: ends the wait
    };
    const Row rows[] = {
        {"Backspace, Tab, Enter, Esc, Space", {0x08, 0x09, 0x0D, 0x1B, 0x20}, true, true, true, true},
        {"paging, arrows, Insert, Delete",
         {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E},
         true,
         true,
         true,
         true},
        {"digits 2 and 6", {0x32, 0x36}, true, true, true, true},
        {"the other digits", {0x30, 0x31, 0x33, 0x34, 0x35, 0x37, 0x38, 0x39}, true, true, false, true},
        {"letters", {0x41, 0x4D, 0x5A}, true, true, true, true},
        {"keypad digits", {0x60, 0x61, 0x65, 0x69}, true, true, true, false},
        {"keypad operators", {0x6A, 0x6B, 0x6D, 0x6E, 0x6F}, true, true, true, true},
        {"F1 to F12", {0x70, 0x71, 0x75, 0x7B}, true, true, true, true},
        {"minus, brackets, backslash", {0xBD, 0xDB, 0xDC, 0xDD}, true, true, true, true},
        {"semicolon, equals, comma, full stop, slash, grave, apostrophe",
         {0xBA, 0xBB, 0xBC, 0xBE, 0xBF, 0xC0, 0xDE},
         true,
         true,
         false,
         true},
        {"Shift, Ctrl, Alt, Pause, Caps Lock", {0x10, 0x11, 0x12, 0x13, 0x14}, false, false, false, false},
        {"left and right Shift, Ctrl, Alt", {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, false, false, false, false},
        {"Num Lock, Scroll Lock, Print Screen", {0x90, 0x91, 0x2C}, false, false, false, false},
        {"Windows and menu keys", {0x5B, 0x5C, 0x5D}, false, false, false, false},
        {"F13 and above", {0x7C, 0x7D, 0x87}, false, false, false, false},
        {"keypad 5 with Num Lock off, keypad separator", {0x0C, 0x6C}, false, false, false, false},
        {"unnamed keys", {0x00, 0x01, 0x07, 0x3A, 0x40, 0x5F, 0xE2, 0xFF}, false, false, false, false},
    };
    for (const Row& row : rows) {
        const bool expected[] = {row.none, row.shift, row.ctrl, row.alt};
        for (const std::uint16_t vk : row.codes) {
            for (const Column column : all_columns) {
                EXPECT_EQ(ends_key_wait(press(vk, column)), expected[static_cast<int>(column)])
                    << row.keys << ": " << name(vk, column);
            }
        }
    }
}

TEST(KeyDecision, OnlyTheNamedKeysEndTheWait) {
    // 89 named keys end it without a modifier or with Shift; Ctrl leaves out
    // eight digits and seven punctuation keys, Alt the ten keypad digits.
    const struct {
        Column column;
        int ending;
    } columns[] = {{Column::none, 89}, {Column::shift, 89}, {Column::ctrl, 74}, {Column::alt, 79}};
    for (const auto& c : columns) {
        int ending = 0;
        for (unsigned vk = 0; vk <= 0xFFFF; ++vk) {
            ending += ends_key_wait(press(static_cast<std::uint16_t>(vk), c.column)) ? 1 : 0;
        }
        EXPECT_EQ(ending, c.ending) << name(0, c.column);
    }
}

TEST(KeyDecision, AltCountsBeforeCtrlAndCtrlBeforeShift) {
    // Fields: virtual key, character, Alt, Ctrl, Shift.
    const struct {
        const char* name;
        KeyDown key;
        bool ends;
    } cases[] = {
        // Ctrl+Alt (also AltGr) with a keypad digit: the Alt column skips it.
        {"Ctrl+Alt+keypad 1", {0x61, 0, true, true, false}, false},
        // Ctrl+Alt with digit 1: the Alt column ends it, the Ctrl one would not.
        {"Ctrl+Alt+1", {0x31, 0, true, true, false}, true},
        {"Ctrl+Alt+semicolon", {0xBA, 0, true, true, false}, true},
        {"Alt+Shift+keypad 1", {0x61, 0, true, false, true}, false},
        {"Ctrl+Shift+1", {0x31, 0, false, true, true}, false},
        {"Ctrl+Shift+semicolon", {0xBA, 0, false, true, true}, false},
        {"Ctrl+Shift+2", {0x32, 0, false, true, true}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ends_key_wait(c.key), c.ends) << c.name;
    }
}

TEST(KeyDecision, AnyCharacterEndsTheWait) {
    // Keys that are skipped without a character end the wait when the
    // console gives one for them.
    const KeyDown presses[] = {
        {0x31, '1', false, true, false},  {0x61, 0xE1, true, false, false},
        {0xBA, ';', false, true, false},  {0x0C, 0x05, false, false, false},
        {0x10, 0xFF, false, false, true}, {0x43, 0x03, false, true, false},  // Ctrl+C
    };
    for (const KeyDown& key : presses) {
        EXPECT_TRUE(ends_key_wait(key)) << name(key.virtual_key, Column::none);
    }
}

}  // namespace
}  // namespace velmor
