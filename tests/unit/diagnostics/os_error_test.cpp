// The operating system's reason texts as messages use them: one line, with
// no line end and no full stop, whatever the platform's own form is.
#include "diagnostics/os_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/diagnostics.hpp"
#include "fake_file.hpp"
#include "message_lines.hpp"

namespace velmor {
namespace {

TEST(OsErrorText, IsOneLineWithoutLineEndOrFullStop) {
    // 2 is "file not found" both as errno and as a Windows error code; the
    // other is no code of either.
    for (const int code : {2, 0x3FFF1234}) {
        const std::string text = describe(OsError{code});
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
}

TEST(OsErrorText, AWriteThatTookNothingIsSaidInWordsOfItsOwn) {
    // The system names no reason for it: the message says what happened.
    fakes::StringSink err;
    Diagnostics diag(err);
    diag.report(StreamFailure{"write", Reason::took_nothing(), std::nullopt}, "velmor.txt");
    EXPECT_EQ(err.bytes,
              testing_support::message_lines("velmor: cannot write velmor.txt: the system accepted no bytes\n"));
    EXPECT_TRUE(diag.failed());
}

}  // namespace
}  // namespace velmor
