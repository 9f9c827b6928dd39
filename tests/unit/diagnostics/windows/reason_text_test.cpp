// The shape of a reason text made from a system message: one line, with no
// line end and no full stop, and the words and letters inside left as the
// system gave them (UTF-16, before any conversion for the screen).
#include "diagnostics/windows/reason_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(ReasonText, Table) {
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"Access is denied.\r\n", u"Access is denied"},
        {u"Acc\u00E8s refus\u00E9.\r\n", u"Acc\u00E8s refus\u00E9"},
        {u"\u041E\u0442\u043A\u0430\u0437\u0430\u043D\u043E \u0432 \u0434\u043E\u0441\u0442\u0443\u043F\u0435.\r\n",
         u"\u041E\u0442\u043A\u0430\u0437\u0430\u043D\u043E \u0432 \u0434\u043E\u0441\u0442\u0443\u043F\u0435"},
        {u"The pipe is being closed. \r\n", u"The pipe is being closed"},
        {u"first line\r\nsecond line.\r\n", u"first line second line"},
        {u"first line.  \r\n  second line\r\n", u"first line. second line"},
        {u"one\nline\rbreak\r\n\r\nkinds", u"one line break kinds"},
        {u"two  spaces\tand a tab stay", u"two  spaces\tand a tab stay"},
        {u"  leading blanks", u"leading blanks"},
        {u"ends in dots...", u"ends in dots"},
        {u"no full stop", u"no full stop"},
        {u"\U0001F600 outside the basic plane.", u"\U0001F600 outside the basic plane"},
        {u"", u""},
        {u" .\r\n", u""},
        {u"\r\n", u""},
    };
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        EXPECT_TRUE(one_line_reason(c.in) == c.out) << "row " << row;
    }
}

}  // namespace
}  // namespace velmor
