// Memory exhaustion ends the run with the abnormal-end message and status 3,
// and the entries stored before it stay in the number file; an entry that
// fits is held and stored whole without a second copy of it. Needs an
// address space limit, so sanitizer builds leave this test out (label
// rlimit_as).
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

TEST(OutOfMemory, EntryOfMostOfTheLimitIsStoredWhole) {
    // 40 MiB under a limit of 96: held in one block that grows in place or
    // by moving its pages, it fits; a growth that copies into a block twice
    // the size holds 32 and 64 MiB at once, and would end the run instead.
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build under Wine needs more address space than the limit";
    }
    std::string entry(std::size_t{40} << 20, 'x');
    for (std::size_t i = 0; i < entry.size(); i += 4093) {
        entry[i] = static_cast<char>(0x80 + i % 0x7F);  // bytes above 0x7F are part of an entry
    }
    TempDir dir;
    Options options{.input = "1 " + entry + "\n2"};
    options.limits.address_space = rlim_t{96} << 20;
    options.limits.file_size = rlim_t{64} << 20;
    options.timeout = std::chrono::milliseconds(60000);
    const Result r = run(dir, options);
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "1  0.2\r\n2  0.4\r\n");
    EXPECT_EQ(r.err, "velmor: velmor.txt line 2: not a whole number: \"\\x80" + std::string(39, 'x') + "...\"\n");
    EXPECT_TRUE(dir.read("velmor.txt") == "1\r\n" + entry + "\r\n2\r\n") << "the entry was not stored as typed";
}

}  // namespace
}  // namespace velmor::e2e
