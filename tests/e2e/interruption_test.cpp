// The number file as others see it during the capture: a run killed with
// SIGKILL keeps every entry it completed, and a second process reading the
// file meanwhile only ever sees whole lines. Both follow from handing each
// line to the operating system in one write as soon as it is complete (an
// entry longer than 4095 bytes goes in pieces: injection_test.cpp ends a
// run between two of them). Another program that removes the file, renames
// another over it, appends to it or truncates it during the run is told of,
// with status 1, and no report line comes from bytes the run did not store.
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::string changed(const char* what) {
    return "velmor: velmor.txt: changed by another program during the run: " + std::string(what) + "\n";
}

TEST(Interruption, ChangeByAnotherProgramDuringTheCaptureIsToldOf) {
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build's sharing mode keeps other Windows programs from these changes, "
                        "but not the Linux calls of this test";
    }
    const struct {
        const char* name;
        std::function<void(const TempDir&)> change;
        const char* what;
    } cases[] = {
        {"an editor saving: another file renamed over it",
         [](const TempDir& dir) {
             dir.write("saved", "7\r\n");
             std::filesystem::rename(dir / "saved", dir / "velmor.txt");
         },
         "replaced by another file"},
        {"removed", [](const TempDir& dir) { std::filesystem::remove(dir / "velmor.txt"); }, "removed"},
        {"appended to, as by velmor 2>> velmor.txt",
         [](const TempDir& dir) { std::ofstream(dir / "velmor.txt", std::ios::app) << "velmor: x\n"; }, "appended to"},
        {"truncated", [](const TempDir& dir) { std::filesystem::resize_file(dir / "velmor.txt", 3); }, "truncated"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Process process(dir, {});
        process.send("1 2\n");
        ASSERT_TRUE(eventually([&] { return dir.read("velmor.txt") == "1\r\n2\r\n"; })) << c.name;
        c.change(dir);
        process.send("3\n");
        process.close_input();
        const Result r = process.wait();
        EXPECT_TRUE(r.exited && r.status == 1) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, changed(c.what)) << c.name;
        EXPECT_EQ(r.out, "") << c.name << ": no report from a file that is not this run's alone";
    }
}

TEST(Interruption, FileTruncatedDuringTheReportIsToldOf) {
    if (under_runner()) {
        GTEST_SKIP() << "the Windows build's sharing mode keeps other Windows programs from truncating the file, "
                        "but not the Linux call of this test";
    }
    // 100,000 eight-byte lines; the report stalls on a full pipe after its
    // first few thousand lines, and the file is cut in the middle of line
    // 25,001 meanwhile: the report has the 25,000 lines before it, no line
    // for the "1" of the cut line, and the message.
    std::string input;
    std::string before_the_cut;
    for (int i = 0; i < 100000; ++i) {
        input += std::to_string(100000 + i) + "\n";
        if (i == 24999) {
            before_the_cut = input;
        }
    }
    TempDir sound;
    const std::string report = run(sound, {.input = before_the_cut}).out;
    ASSERT_EQ(std::count(report.begin(), report.end(), '\n'), 25000);
    TempDir dir;
    // The pipe is read only after the cut, which comes once the report
    // has begun: the program is blocked writing to the full pipe.
    std::promise<void> reader_starts;
    Options options{.output_kind = Stream::pipe};
    options.output_reader.start = reader_starts.get_future().share();
    Process process(dir, options);
    process.send(input);
    process.close_input();
    const bool stalled = eventually(
        [&] { return blocked_in(process.pid(), SYS_write, [](const SystemCall& call) { return call.args[0] == 1; }); });
    std::filesystem::resize_file(dir / "velmor.txt", 25000 * 8 + 1);
    reader_starts.set_value();
    const Result r = process.wait();
    ASSERT_TRUE(stalled) << "the report never waited on the full pipe: " << describe(r);
    EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
    EXPECT_EQ(r.err, changed("truncated"));
    EXPECT_EQ(r.out.size(), report.size());
    EXPECT_TRUE(r.out == report) << "the report is the lines before the cut, and no other";
}

}  // namespace
}  // namespace velmor::e2e
