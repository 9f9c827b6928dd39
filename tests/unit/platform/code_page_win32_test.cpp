// Typed text into the console's code page as velmor stores it: at 1252, 850
// and 437 no fullwidth digit or sign, no superscript and no infinity becomes
// a digit, a sign or a separator, whether the page takes the no-best-fit flag
// or is converted by the round trip; letters the page has keep their bytes.
// The messages keep the system's nearest fit on purpose.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/win32_support.hpp"

namespace velmor {
namespace {

// Fullwidth 1 and 2, superscript 5 and 1, infinity, fullwidth plus and
// minus, an ideographic and a thin space: each of them has a best fit that
// is a digit, a sign or a space at one of the pages.
constexpr std::wstring_view lookalikes = L"\xFF11\xFF12\x2075\x00B9\x221E\xFF0B\xFF0D\x3000\x2009";

// Those, then e acute and a plain 7, one space apart.
constexpr std::wstring_view typed = L"\xFF11\xFF12 \x2075 \x00B9 \x221E \xFF0B \xFF0D \x3000 \x2009 \x00E9 7";

bool is_number_byte(char byte) {
    return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' ||
           std::string_view(" \t\n\v\f\r").find(byte) != std::string_view::npos;
}

TEST(CodePageWin32, NothingTypedBecomesADigitASignOrASeparator) {
    const struct {
        UINT code_page;
        std::string stored;
    } cases[] = {
        {1252, "?? ? \xB9 ? ? ? ? ? \xE9 7"},
        {850, "?? ? \xFB ? ? ? ? ? \x82 7"},
        {437, "?? ? ? \xEC ? ? ? ? \x82 7"},
    };
    for (const auto& c : cases) {
        std::string exact;
        ASSERT_TRUE(win32::to_code_page(typed, c.code_page, win32::Fit::exact, exact)) << c.code_page;
        EXPECT_EQ(exact, c.stored) << c.code_page;
        std::string by_round_trip;
        ASSERT_TRUE(win32::to_code_page_by_round_trip(typed, c.code_page, by_round_trip)) << c.code_page;
        EXPECT_EQ(by_round_trip, c.stored) << c.code_page << ", by the round trip";
        for (const wchar_t character : lookalikes) {
            std::string bytes;
            ASSERT_TRUE(win32::to_code_page(std::wstring_view(&character, 1), c.code_page, win32::Fit::exact, bytes));
            for (const char byte : bytes) {
                EXPECT_FALSE(is_number_byte(byte))
                    << c.code_page << ": U+" << std::hex << static_cast<unsigned>(character);
            }
        }
    }
}

TEST(CodePageWin32, UnicodePagesKeepEveryCharacter) {
    std::string utf8;
    ASSERT_TRUE(win32::to_code_page(L"\xFF11 \x221E \xD83D\xDE00", 65001, win32::Fit::exact, utf8));
    EXPECT_EQ(utf8, "\xEF\xBC\x91 \xE2\x88\x9E \xF0\x9F\x98\x80");
}

TEST(CodePageWin32, MessagesKeepTheNearestPlainForm) {
    // A reason text is read by a person: the best fit stays there.
    std::string nearest;
    ASSERT_TRUE(win32::to_code_page(L"\xFF21\x00E9", 1252, win32::Fit::nearest, nearest));
    EXPECT_EQ(nearest, "A\xE9");
}

}  // namespace
}  // namespace velmor
