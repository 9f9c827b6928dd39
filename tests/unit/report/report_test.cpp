// The report phase on a fake number file: the exact standard output bytes.
// The report inside a whole run, with its warnings and failures, is tested
// with the driver.
#include "report/report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fake_file.hpp"

namespace velmor {
namespace {

using fakes::FakeFileState;
using fakes::StringSink;

TEST(Report, ReportsTheLastNumberOfAFileWithoutALineEnd) {
    // Only an edited file ends like this; the number is reported all the same.
    auto state = std::make_shared<FakeFileState>();
    StringSink err;
    Diagnostics diag(err);
    NumberFile file(fakes::make_fake_file(state), diag);
    state->bytes = "8\r\n9";
    file.open_unemptied("velmor.txt");
    StringSink out;
    TextOutput output(out, diag);
    report(file, output, diag, "velmor.txt");
    EXPECT_EQ(out.bytes, "8  1.6\r\n9  1.8\r\n");
    EXPECT_EQ(out.writes, 2) << "one write per line";
    EXPECT_EQ(err.bytes, "");
    EXPECT_FALSE(file.failed());
}

}  // namespace
}  // namespace velmor
