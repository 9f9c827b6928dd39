// Memory exhaustion ends the run with the abnormal-end message and status 3,
// and the entries stored before it stay in the number file. Needs an address
// space limit, so sanitizer builds leave this test out (label rlimit_as).
#include <gtest/gtest.h>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

TEST(OutOfMemory, HugeEntryEndsTheRunAbnormally) {
    if (under_runner()) {
        GTEST_SKIP() << "an address space limit does not reach a program run by " << *runner();
    }
    TempDir dir;
    Options options{.input = "1 2\n" + std::string(192 << 20, 'x')};
    options.limits.address_space = 96 << 20;
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 3) << describe(r);
    EXPECT_EQ(r.err, "\r\nAbnormal program termination\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n2\r\n");
}

}  // namespace
}  // namespace velmor::e2e
