// Where a piece of UTF-16 console input can be cut: never between the two
// halves of a surrogate pair, which would turn one character typed into
// two replacement characters stored.
#include "standard_streams/windows/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(ConsoleText, WholeUnits) {
    const struct {
        const char* name;
        std::u16string units;
        std::size_t whole;
    } cases[] = {
        {"nothing", u"", 0},
        {"plain text", u"12 3\r\n", 6},
        {"a pair whole", u"a\U0001F600", 3},
        {"a pair cut after its high half", u"ab\xD83D", 2},
        {"only a high half", u"\xD83D", 0},
        {"a low half first (the rest of a pair)",
         u"\xDE00"
         "5",
         2},
        {"a low half last", u"5\xDE00", 2},
        {"Ctrl+Z", u"\x1A\r\n", 3},
        {"the last unit of the surrogate range", u"x\xDFFF", 2},
        {"the first unit past the high halves", u"x\xDC00", 2},
        {"the last high half", u"x\xDBFF", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_units(c.units), c.whole) << c.name;
    }
}

}  // namespace
}  // namespace velmor
