// Memory exhaustion ends the run with the abnormal-end message and status 3,
// and the entries stored before it stay in the number file, whenever it
// comes, from the first allocation on; an entry that fits is held and
// stored whole without a second copy of it. Needs an
// address space limit, so sanitizer builds leave this test out (label
// rlimit_as).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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
    // Under a limit of 96 MiB. 40 MiB: held in one block that grows in
    // place or by moving its pages, it fits; a growth that copies into a
    // block twice the size holds 32 and 64 MiB at once, and would end the
    // run instead. 72 MiB: the block cannot double from 64 to 128 MiB, and
    // grows by less.
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build under Wine needs more address space than the limit";
    }
    for (const std::size_t mib : {40, 72}) {
        std::string entry(mib << 20, 'x');
        for (std::size_t i = 0; i < entry.size(); i += 4093) {
            entry[i] = static_cast<char>(0x80 + i % 0x7F);  // bytes above 0x7F are part of an entry
        }
        TempDir dir;
        Options options{.input = "1 " + entry + "\n2"};
        options.limits.address_space = rlim_t{96} << 20;
        options.limits.file_size = rlim_t{80} << 20;
        options.timeout = std::chrono::milliseconds(60000);
        const Result r = run(dir, options);
        EXPECT_TRUE(r.exited) << mib << " MiB: " << describe(r);
        EXPECT_EQ(r.status, 0) << mib << " MiB: " << describe(r);
        EXPECT_EQ(r.out, "1  0.2\r\n2  0.4\r\n") << mib << " MiB";
        EXPECT_EQ(r.err, "velmor: velmor.txt line 2: not a whole number: \"\\x80" + std::string(39, 'x') + "...\"\n")
            << mib << " MiB";
        EXPECT_TRUE(dir.read("velmor.txt") == "1\r\n" + entry + "\r\n2\r\n")
            << mib << " MiB: the entry was not stored as typed";
    }
}

TEST(OutOfMemory, TinyLimitEndsTheRunAbnormallyOrNotAtAll) {
    // From limits where the loader cannot even map the C library up to
    // ones where the run goes through, each limit gives one of three ends,
    // and a larger limit never an earlier one: the loader's own (before
    // velmor's first instruction: no file), the abnormal end (status 3,
    // the message, no report, and the file empty or holding the whole
    // entry: the first allocations, and a bad_alloc that cannot even be
    // thrown, end the run abnormally too; never an abort), or the whole
    // run (status 0, the entry stored and reported).
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build under Wine needs gigabytes of address space";
    }
    enum End { loader, abnormal, normal };
    End last = loader;
    std::string ends;  // one letter a limit, for the record
    for (rlim_t kib = 2048; kib <= 4096; kib += 8) {
        TempDir dir;
        Options options{.input = "5\n"};
        options.limits.address_space = kib << 10;
        const Result r = run(dir, options);
        const std::string name = std::to_string(kib) + " KiB";
        ASSERT_TRUE(r.exited) << name << ": " << describe(r);
        const std::string file = dir.read("velmor.txt");
        End end = loader;
        if (r.status == 0) {
            end = normal;
            EXPECT_EQ(r.out, "5  1\r\n") << name;
            EXPECT_EQ(r.err, "") << name;
            EXPECT_EQ(file, "5\r\n") << name;
        } else if (r.status == 3) {
            end = abnormal;
            EXPECT_EQ(r.err, "\r\nAbnormal program termination\r\n") << name;
            EXPECT_EQ(r.out, "") << name;
            EXPECT_TRUE(file.empty() || file == "5\r\n") << name << ": " << testing::PrintToString(file);
        } else {
            // The loader's: the C library cannot be mapped, or the first
            // thread's thread-local storage cannot be had.
            EXPECT_EQ(r.status, 127) << name << ": " << describe(r);
            EXPECT_TRUE(r.err.find("error while loading shared libraries") != std::string::npos ||
                        r.err.find("cannot allocate TLS data structures for initial thread") != std::string::npos)
                << name << ": " << r.err;
            EXPECT_FALSE(std::filesystem::exists(dir / "velmor.txt")) << name;
        }
        EXPECT_GE(end, last) << name << ": a larger limit than the one before ended earlier (" << ends << ")";
        last = std::max(last, end);
        ends += "LAN"[end];
    }
    EXPECT_EQ(last, normal) << "no limit let the run through: " << ends;
    RecordProperty("ends", ends);
}

}  // namespace
}  // namespace velmor::e2e
