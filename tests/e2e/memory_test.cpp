// Memory exhaustion ends the run with the abnormal-end message and status 3,
// and the entries stored before it stay in the number file. Needs an address
// space limit, so sanitizer builds leave this test out (label rlimit_as).
#include <gtest/gtest.h>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

TEST(OutOfMemory, HugeEntryEndsTheRunAbnormally) {
    // Wine takes some 1.7 GiB of address space before the Windows build
    // starts; the entry must still be far beyond what is left.
    const bool wine = under_runner();
    const rlim_t limit = wine ? rlim_t{2048} << 20 : rlim_t{96} << 20;
    const std::size_t entry = wine ? std::size_t{1024} << 20 : std::size_t{192} << 20;
    TempDir dir;
    Options options{.input = "1 2\n" + std::string(entry, 'x')};
    options.limits.address_space = limit;
    options.timeout = std::chrono::milliseconds(60000);
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 3) << describe(r);
    EXPECT_EQ(r.err, "\r\nAbnormal program termination\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("velmor.txt"), "1\r\n2\r\n");
}

}  // namespace
}  // namespace velmor::e2e
