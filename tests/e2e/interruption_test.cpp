// The number file as others see it during the capture: a run killed with
// SIGKILL keeps every entry it completed, and a second process reading the
// file meanwhile only ever sees whole lines. Both follow from handing each
// line to the operating system in one write as soon as it is complete (an
// entry longer than 4095 bytes goes in pieces: injection_test.cpp ends a
// run between two of them).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace velmor::e2e {
namespace {

// Snapshots of the file must be empty or end with a line end, and be a
// prefix of what the whole capture writes.
bool whole_lines_of(const std::string& full, const std::string& snapshot) {
    return full.starts_with(snapshot) && (snapshot.empty() || snapshot.ends_with("\r\n"));
}

TEST(Interruption, KilledMidCaptureKeepsEveryCompletedEntry) {
    TempDir dir;
    std::string input;
    std::string full;
    for (int i = 0; i < 2000; ++i) {
        input += std::to_string(i) + (i % 3 == 0 ? "\n" : " ");
        full += std::to_string(i) + "\r\n";
    }
    Process process(dir, {});
    std::thread writer([&] {
        for (std::size_t at = 0; at < input.size(); at += 61) {
            process.send(input.substr(at, 61));  // entries cut anywhere
        }
    });
    std::string before_kill;
    EXPECT_TRUE(eventually([&] {
        before_kill = dir.read("velmor.txt");
        return before_kill.size() >= 1000;
    }));
    kill(process.pid(), SIGKILL);
    const Result r = process.wait();
    writer.join();

    EXPECT_EQ(r.signal, SIGKILL) << describe(r);
    const std::string file = dir.read("velmor.txt");
    EXPECT_TRUE(whole_lines_of(full, file)) << testing::PrintToString(file);
    EXPECT_TRUE(file.starts_with(before_kill)) << "every line on disk before the kill is still there";
}

TEST(Interruption, ConcurrentReaderSeesWholeLinesOnly) {
    if (under_runner()) {
        // Seen with Wine 8: its SetEndOfFile writes a NUL byte at the new
        // end and then truncates, so a reader that comes at that moment
        // sees a one-byte file of "\0" before any entry is stored.
        GTEST_SKIP() << "emptying the file under " << *runner()
                     << " briefly shows a concurrent reader a NUL byte of its own";
    }
    // The file stays within one page: a write that straddles a page boundary
    // may be seen half done by a concurrent read on Linux, whatever the
    // writer does.
    std::vector<std::string> chunks;
    std::vector<std::string> written;  // the file after each chunk
    std::string full;
    for (int chunk = 0; chunk < 40; ++chunk) {
        std::string text;
        for (int i = 0; i < 8; ++i) {
            const std::string entry = std::to_string(chunk * 8 + i);
            text += entry + (i % 2 == 0 ? "\t" : "\n");
            full += entry + "\r\n";
        }
        chunks.push_back(text);
        written.push_back(full);
    }
    ASSERT_LT(full.size(), 4096U);

    TempDir dir;
    Process process(dir, {});
    int snapshots = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        // Several entries at once, read without pause while they are being
        // written.
        process.send(chunks[k]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const std::string snapshot = dir.read("velmor.txt");
            ++snapshots;
            ASSERT_TRUE(whole_lines_of(full, snapshot)) << testing::PrintToString(snapshot);
            if (snapshot == written[k]) {
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "chunk " << k << " never reached the file";
            std::this_thread::yield();
        }
    }
    process.close_input();
    const Result r = process.wait();
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(dir.read("velmor.txt"), full);
    RecordProperty("snapshots", snapshots);
}

}  // namespace
}  // namespace velmor::e2e
