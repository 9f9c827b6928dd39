// The number file stream against a fake file: exact bytes on disk, one write
// per line, the write-out loop under short and failing writes (the file cut
// back to its whole lines), the step each failure names, what a failed
// stream refuses, and the read-back translation at every piece boundary.
#include "number_file/number_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_file.hpp"
#include "open_emptied.hpp"
#include "reference.hpp"

namespace velmor {
namespace {

using fakes::FakeFileState;
using fakes::make_fake_file;
using fakes::open_emptied;

struct Fixture {
    std::shared_ptr<FakeFileState> state = std::make_shared<FakeFileState>();
    fakes::RecordingReporter said;
    NumberFile file;
    explicit Fixture(std::size_t buffer = NumberFile::default_buffer_size)
        : file(make_fake_file(state), said, buffer) {}

    void store(const std::string& entry) { file.store_line(entry); }
    std::string read_all() {
        std::string chars;
        for (auto block = file.available(); !block.empty(); block = file.available()) {
            chars += static_cast<char>(block.front());
            file.consume(1);
        }
        return chars;
    }
};

TEST(NumberFileWrite, StoresEachEntryOnItsOwnCrLfLine) {
    const struct {
        std::vector<std::string> entries;
        std::string bytes;
    } cases[] = {
        {{}, ""},
        {{"150"}, "150\r\n"},
        {{"150", "7"}, "150\r\n7\r\n"},
        {{"-12"}, "-12\r\n"},
        {{"\xC3\xA9"}, "\xC3\xA9\r\n"},
        {{std::string("a\0b", 3)}, std::string("a\0b\r\n", 5)},
        {{"", "1"}, "\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        Fixture f;
        open_emptied(f.file);
        for (const auto& e : c.entries) {
            f.store(e);
        }
        f.file.close();
        EXPECT_EQ(f.state->bytes, c.bytes);
        EXPECT_FALSE(f.said.take().has_value());
    }
}

TEST(NumberFileWrite, GuardedLinesShowTheEndOfTheLastWholeLine) {
    // What an interrupt during the capture cuts the file back to: the start
    // of a line while its pieces are on their way, its end once it is whole.
    // The file's guard is there for the whole capture, from guard_lines()
    // to end_guard(), whatever the lines' lengths: any write may be the one
    // an interrupt cuts short.
    // What the guard shows at each write: the end of the last whole line,
    // or -1 for no guard.
    Fixture f(4);
    std::vector<std::int64_t> shown;
    FakeFileState* const state = f.state.get();
    f.state->write_plan = [state, &shown](int, std::size_t offered) {
        shown.push_back(state->guarded == nullptr ? -1 : static_cast<std::int64_t>(state->guarded->load()));
        return IoResult::done(offered);
    };
    open_emptied(f.file);
    f.file.guard_lines();
    f.file.guard_lines();
    EXPECT_EQ(f.state->guard_calls, 1) << "guarded once, before the first line";
    f.store("12");
    f.store("123456789");
    EXPECT_EQ(f.state->bytes, "12\r\n123456789\r\n");
    EXPECT_EQ(shown, (std::vector<std::int64_t>{0, 4, 4, 4})) << "the start of the line while its pieces go";
    EXPECT_NE(f.state->guarded, nullptr) << "the guard stays between the lines";
    f.store("1");
    EXPECT_EQ(f.state->guard_calls, 1) << "no call per line";
    f.file.end_guard();
    EXPECT_EQ(f.state->guarded, nullptr);
    EXPECT_EQ(f.state->guard_calls, 2);
    shown.clear();
    f.store("12345");
    EXPECT_EQ(shown, (std::vector<std::int64_t>{-1, -1})) << "no guard after the end of the guarded lines";
    f.file.guard_lines();
    shown.clear();
    f.store("12345");
    EXPECT_EQ(shown, (std::vector<std::int64_t>{25, 25}));
    EXPECT_EQ(f.state->guard_calls, 3);

    // A write-out that fails in the middle of a line leaves the guard in
    // place until the close.
    Fixture g(4);
    g.state->write_plan = [](int call, std::size_t offered) {
        return call == 2 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(offered);
    };
    open_emptied(g.file);
    g.file.guard_lines();
    g.store("123456789");
    EXPECT_NE(g.state->guarded, nullptr);
    g.file.close();
    EXPECT_EQ(g.state->guarded, nullptr) << "closing ends the guard";

    Fixture closed;
    closed.file.guard_lines();
    EXPECT_EQ(closed.state->guard_calls, 0) << "nothing to guard";
}

TEST(NumberFileWrite, OpenEmptiesOldContent) {
    Fixture f;
    f.state->bytes = "old\r\ncontent\r\n";
    open_emptied(f.file);
    EXPECT_EQ(f.state->bytes, "");
    f.file.rewind();
    EXPECT_TRUE(f.file.available().empty());
}

TEST(NumberFileWrite, HandsEachLineToTheSystemInOneCallAtItsEnd) {
    Fixture f;
    open_emptied(f.file);
    f.store("150");
    EXPECT_EQ(f.state->bytes, "150\r\n");
    f.store("7");
    EXPECT_EQ(f.state->write_sizes, (std::vector<std::size_t>{5, 3}));
}

TEST(NumberFileWrite, LongEntryLeavesInFullBuffersBeforeItsLineEnd) {
    Fixture f;
    open_emptied(f.file);
    const std::string entry(5000, 'x');
    f.store(entry);
    EXPECT_EQ(f.state->bytes, entry + "\r\n");
    EXPECT_EQ(f.state->write_sizes, (std::vector<std::size_t>{4096, 906}));
    EXPECT_FALSE(f.file.failed());
}

TEST(NumberFileWrite, EntryOfSeveralBuffersLeavesInFullBuffers) {
    Fixture f;
    open_emptied(f.file);
    f.store(std::string(3000, 'a') + std::string(3000, 'b') + std::string(3000, 'c'));
    EXPECT_EQ(f.state->bytes, std::string(3000, 'a') + std::string(3000, 'b') + std::string(3000, 'c') + "\r\n");
    EXPECT_EQ(f.state->write_sizes, (std::vector<std::size_t>{4096, 4096, 810}));
    EXPECT_FALSE(f.file.failed());
}

TEST(NumberFileWrite, EntryOf4095BytesAndItsLineFeedLeaveTogether) {
    Fixture f;
    open_emptied(f.file);
    f.store(std::string(4095, 'y'));
    EXPECT_EQ(f.state->write_sizes, (std::vector<std::size_t>{4097}));
}

TEST(NumberFileWrite, ShortWritesAreOfferedAgainUntilAllIsTaken) {
    for (const std::size_t take : {1, 2, 3, 7}) {
        Fixture f;
        f.state->write_plan = [take](int, std::size_t offered) { return IoResult::done(std::min(offered, take)); };
        open_emptied(f.file);
        f.store("150");
        f.store(std::string(5000, 'z'));
        f.store("7");
        EXPECT_EQ(f.state->bytes, "150\r\n" + std::string(5000, 'z') + "\r\n7\r\n") << take;
        EXPECT_FALSE(f.file.failed());
    }
}

TEST(NumberFileWrite, WriteOfNothingFailsTheStreamAndKeepsOnlyTheEarlierLines) {
    Fixture f;
    f.state->write_plan = [](int call, std::size_t offered) {
        // The second line: one byte is taken, then nothing.
        if (call == 2) {
            return IoResult::done(1);
        }
        return IoResult::done(call >= 3 ? 0 : offered);
    };
    open_emptied(f.file);
    f.store("150");
    f.store("7");
    EXPECT_EQ(f.state->bytes, "150\r\n") << "the 7 that reached the file is cut off again";
    EXPECT_EQ(f.state->cuts, (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(f.file.failed());
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "write");
    EXPECT_EQ(error->why.kind, Reason::Kind::took_nothing);
    EXPECT_FALSE(error->cut_back.has_value());
    EXPECT_FALSE(f.said.take().has_value()) << "handed out once";

    // Later entries are refused without touching the file.
    const int calls = f.state->write_calls;
    f.store("8");
    f.file.rewind();
    EXPECT_EQ(f.state->write_calls, calls);
    EXPECT_TRUE(f.file.available().empty());
    f.file.close();
    EXPECT_FALSE(f.state->open);
    EXPECT_EQ(f.state->bytes, "150\r\n");
}

TEST(NumberFileWrite, FailedWriteLeavesOnlyTheWholeLinesBeforeIt) {
    // Every call before `failing` takes at most `take` bytes; that call fails.
    const std::string long_entry(5000, 'x');
    const std::string two = "150\r\n7\r\n";
    const struct {
        std::size_t take;
        int failing;
        std::string bytes;
        std::vector<std::uint64_t> cuts;
    } cases[] = {
        // Whole lines per call: 150, 7, 4096 bytes of the long entry, its
        // other 904 and CR LF, 8.
        {SIZE_MAX, 1, "", {}},
        {SIZE_MAX, 2, "150\r\n", {}},
        {SIZE_MAX, 3, two, {}},
        {SIZE_MAX, 4, two, {8}},
        {SIZE_MAX, 5, two + long_entry + "\r\n", {}},
        // Three bytes per call: 150, CR LF, 7 CR LF, xxx, ...
        {3, 2, "", {0}},
        {3, 3, "150\r\n", {}},
        {3, 4, two, {}},
        {3, 5, two, {8}},
        {3, 100, two, {8}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.state->write_plan = [&c](int call, std::size_t offered) {
            return call == c.failing ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(std::min(offered, c.take));
        };
        open_emptied(f.file);
        for (const std::string& entry : {std::string("150"), std::string("7"), long_entry, std::string("8")}) {
            f.store(entry);
        }
        f.file.close();
        const std::string name = "take " + std::to_string(c.take) + ", failing call " + std::to_string(c.failing);
        EXPECT_EQ(f.state->bytes, c.bytes) << name;
        EXPECT_EQ(f.state->cuts, c.cuts) << name;
        const auto error = f.said.take();
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_EQ(error->step, "write") << name;
        EXPECT_EQ(error->why.error.code, ENOSPC) << name;
        EXPECT_FALSE(error->cut_back.has_value()) << name;
    }
}

TEST(NumberFileWrite, FailedCutBackIsPartOfTheFailure) {
    Fixture f;
    f.state->cut_error = OsError{EIO};
    f.state->write_plan = [](int call, std::size_t offered) {
        return call == 2 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(std::min<std::size_t>(offered, 2));
    };
    open_emptied(f.file);
    f.store("150");
    EXPECT_EQ(f.state->bytes, "15");
    EXPECT_EQ(f.state->cuts, (std::vector<std::uint64_t>{0}));
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "write");
    EXPECT_EQ(error->why.error.code, ENOSPC);
    ASSERT_TRUE(error->cut_back.has_value());
    EXPECT_EQ(error->cut_back->code, EIO);
}

TEST(NumberFileWrite, FailedWriteOfAFullBufferFailsTheStream) {
    Fixture f;
    f.state->write_plan = [](int, std::size_t) { return IoResult::failure(OsError{ENOSPC}); };
    open_emptied(f.file);
    f.store(std::string(4096, 'q'));
    EXPECT_TRUE(f.file.failed());
    EXPECT_EQ(f.state->write_calls, 1) << "the line end is not offered after the failed part";
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "write");
    EXPECT_EQ(error->why.error.code, ENOSPC);
    f.store("1");
    EXPECT_EQ(f.state->write_calls, 1);
}

TEST(NumberFileWrite, StoreLineKeepsWholeLinesUnderEveryFault) {
    // The capture's one call per entry, on lines that fit the buffer with
    // their line end and lines that do not, under file faults: the file
    // holds the lines before the first failure, whole, and nothing after
    // it; the guard shows the end of that last whole line; a stream not
    // open for output writes nothing.
    const std::vector<std::string> entries = {
        "150", "7", std::string(4094, 'w'), std::string(4095, 'x'), std::string(4096, 'y'), "", std::string(5000, 'z'),
        "8"};
    const struct {
        const char* name;
        std::function<IoResult(int, std::size_t)> plan;
        bool fails;
    } plans[] = {
        {"takes all", nullptr, false},
        {"three bytes a call", [](int, std::size_t n) { return IoResult::done(std::min<std::size_t>(n, 3)); }, false},
        {"fails at call 1",
         [](int call, std::size_t n) { return call == 1 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(n); },
         true},
        {"fails at call 3",
         [](int call, std::size_t n) { return call == 3 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(n); },
         true},
        {"fails at call 5",
         [](int call, std::size_t n) {
             return call == 5 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(std::min<std::size_t>(n, 4000));
         },
         true},
        {"takes nothing from call 4", [](int call, std::size_t n) { return IoResult::done(call >= 4 ? 0 : n); }, true},
    };
    for (const auto& plan : plans) {
        for (const std::size_t buffer : {std::size_t{4}, NumberFile::default_buffer_size}) {
            for (const int opening : {0, 1, 2}) {  // opened, never opened, read from first
                Fixture f(buffer);
                f.state->write_plan = plan.plan;
                if (opening != 1) {
                    open_emptied(f.file);
                    f.file.guard_lines();
                }
                if (opening == 2) {
                    f.file.rewind();
                    static_cast<void>(f.file.available());
                }
                std::string whole;  // the lines stored before the first failure
                bool failed = false;
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const int calls = f.state->write_calls;
                    f.file.store_line(entries[i]);
                    const std::string name = std::string(plan.name) + ", buffer " + std::to_string(buffer) +
                                             ", opening " + std::to_string(opening) + ", entry " + std::to_string(i);
                    if (opening != 0) {
                        EXPECT_EQ(f.state->write_calls, 0) << name;
                        EXPECT_TRUE(f.file.failed()) << name;
                        continue;
                    }
                    if (failed) {
                        EXPECT_EQ(f.state->write_calls, calls) << name << ": nothing after a failure";
                    }
                    failed = failed || f.file.failed();
                    if (!failed) {
                        whole += entries[i] + "\r\n";
                    }
                    ASSERT_EQ(f.state->bytes, whole) << name;
                    if (f.state->guarded != nullptr) {
                        EXPECT_EQ(f.state->guarded->load(), whole.size()) << name;
                    }
                }
                const auto error = f.said.take();
                EXPECT_EQ(error.has_value(), opening == 0 && plan.fails) << plan.name;
                if (error) {
                    EXPECT_EQ(error->step, "write") << plan.name;
                }
            }
        }
    }
}

TEST(NumberFileFlags, EveryOperationOnAStreamWhoseOpenFailed) {
    Fixture f;
    f.state->open_error = OsError{EISDIR};
    open_emptied(f.file);
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.state->open);
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "open");
    EXPECT_EQ(error->why.error.code, EISDIR);

    f.store("1");
    f.file.rewind();
    EXPECT_TRUE(f.file.available().empty());
    EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
    f.file.close();
    EXPECT_TRUE(f.file.failed());
    EXPECT_EQ(f.state->write_calls, 0);
    EXPECT_EQ(f.state->open_calls, 1);
    EXPECT_FALSE(f.said.take().has_value()) << "no second message";
}

TEST(NumberFileOpen, InTwoStepsTheContentStaysUntilEmptied) {
    Fixture f;
    f.state->bytes = "5\r\n6\r\n";
    f.state->same_as = {StandardStream::input};
    EXPECT_FALSE(f.file.is_same_file_as(StandardStream::input)) << "a closed stream is no file";
    const NumberFile::Opened opened = f.file.open_unemptied("velmor.txt");
    EXPECT_EQ(opened.kind, NumberFile::Opened::Kind::standard_stream);
    EXPECT_EQ(opened.stream, StandardStream::input);
    EXPECT_TRUE(f.file.is_same_file_as(StandardStream::input));
    EXPECT_FALSE(f.file.is_same_file_as(StandardStream::output));
    EXPECT_EQ(f.state->bytes, "5\r\n6\r\n");
    f.file.close();
    EXPECT_EQ(f.state->bytes, "5\r\n6\r\n");
    EXPECT_FALSE(f.said.take().has_value());

    Fixture g;
    g.state->bytes = "5\r\n6\r\n";
    EXPECT_EQ(g.file.open_unemptied("velmor.txt").kind, NumberFile::Opened::Kind::opened);
    EXPECT_FALSE(g.file.is_same_file_as(StandardStream::input));
    g.file.empty();
    EXPECT_EQ(g.state->bytes, "");
    g.store("7");
    EXPECT_EQ(g.state->bytes, "7\r\n");
}

TEST(NumberFileOpen, FileHeldByAnotherRunIsLeftAsItIs) {
    // Not an operating-system failure to report as "cannot open": the
    // driver refuses the run in its own words.
    Fixture f;
    f.state->bytes = "1\r\n2\r\n";
    f.state->held_by_another_run = true;
    EXPECT_EQ(f.file.open_unemptied("velmor.txt").kind, NumberFile::Opened::Kind::in_use);
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.state->open);
    EXPECT_FALSE(f.said.take().has_value());
    f.store("9");
    f.file.close();
    EXPECT_EQ(f.state->bytes, "1\r\n2\r\n");
    EXPECT_EQ(f.state->write_calls, 0);

    Fixture g;
    EXPECT_EQ(g.file.open_unemptied("velmor.txt").kind, NumberFile::Opened::Kind::opened);
    EXPECT_EQ(g.file.empty(), NumberFile::Emptied::emptied);
}

TEST(NumberFileOpen, EmptyingThatLeavesBytesClosesTheFileAndStoresNothing) {
    // A file system that answers success and keeps the bytes (FAT through
    // FUSE): no entry may follow the old content.
    Fixture f;
    f.state->bytes = "old old old\r\n";
    f.state->empty_ignored = true;
    EXPECT_EQ(f.file.open_unemptied("velmor.txt").kind, NumberFile::Opened::Kind::opened);
    EXPECT_EQ(f.file.empty(), NumberFile::Emptied::not_emptied);
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.state->open);
    f.store("5");
    EXPECT_EQ(f.state->bytes, "old old old\r\n");
    EXPECT_EQ(f.state->write_calls, 0);
    EXPECT_FALSE(f.said.take().has_value()) << "no failure of the system's to report";
    EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
}

TEST(NumberFileOpen, SyncComesOnceAfterTheStoresAndItsFailureKeepsTheStream) {
    Fixture f;
    open_emptied(f.file);
    f.store("150");
    f.store("7");
    f.state->sync_error = OsError{EIO};
    f.file.sync();
    EXPECT_EQ(f.state->sync_calls, 1);
    EXPECT_EQ(f.state->writes_before_sync, 2);
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "write");
    EXPECT_EQ(error->why.error.code, EIO);
    EXPECT_FALSE(f.file.failed()) << "the entries are in the file: the report still runs";
    EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
    f.file.rewind();
    EXPECT_EQ(f.read_all(), "150\n7\n");
    EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
}

TEST(NumberFileOpen, FailedEmptyingClosesTheFileAndFailsTheStream) {
    Fixture f;
    f.state->bytes = "old\r\n";
    f.state->empty_error = OsError{EINVAL};
    open_emptied(f.file);
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.state->open);
    const auto error = f.said.take();
    EXPECT_EQ(error->step, "empty");
    EXPECT_EQ(error->why.error.code, EINVAL);
    f.store("1");
    EXPECT_EQ(f.state->write_calls, 0);
    EXPECT_EQ(f.state->bytes, "old\r\n");
}

TEST(NumberFileFlags, OutputOnAReadingStreamIsRefused) {
    Fixture f;
    open_emptied(f.file);
    f.store("1");
    f.file.rewind();
    ASSERT_FALSE(f.file.available().empty());
    EXPECT_EQ(f.file.available().front(), '1');
    f.store("2");
    EXPECT_TRUE(f.file.failed());
    EXPECT_EQ(f.state->bytes, "1\r\n");
}

TEST(NumberFileFlags, SecondOpenFailsAndLeavesTheFileAlone) {
    // In every open mode.
    struct Case {
        const char* name;
        void (*reach)(NumberFile&);
    };
    const Case cases[] = {
        {"writing", [](NumberFile&) {}},
        {"idle", [](NumberFile& file) { file.rewind(); }},
        {"reading",
         [](NumberFile& file) {
             file.rewind();
             file.available();
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        open_emptied(f.file);
        f.store("1");
        c.reach(f.file);
        f.file.open_unemptied("velmor.txt");
        EXPECT_TRUE(f.file.failed()) << c.name;
        EXPECT_EQ(f.state->open_calls, 1) << c.name;
        EXPECT_EQ(f.state->bytes, "1\r\n") << c.name;
    }
}

TEST(NumberFileFlags, EmptyingOutsideIdleFailsAndLeavesTheFileAlone) {
    // Only a stream just opened empties its file: once it has written, read
    // or closed, emptying would destroy stored entries.
    struct Case {
        const char* name;
        void (*reach)(NumberFile&);
    };
    const Case cases[] = {
        {"writing", [](NumberFile&) {}},
        {"reading",
         [](NumberFile& file) {
             file.rewind();
             file.available();
         }},
        {"closed", [](NumberFile& file) { file.close(); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        open_emptied(f.file);
        f.store("1");
        c.reach(f.file);
        f.file.empty();
        EXPECT_TRUE(f.file.failed()) << c.name;
        EXPECT_EQ(f.state->bytes, "1\r\n") << c.name;
    }
}

TEST(NumberFileFlags, CloseFailureSetsTheFailureFlagAndClosesAllTheSame) {
    Fixture f;
    f.state->close_error = OsError{EIO};
    open_emptied(f.file);
    f.store("1");
    f.file.close();
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.state->open);
    const auto error = f.said.take();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, "close");
    EXPECT_EQ(error->why.error.code, EIO);
}

TEST(NumberFileFlags, ClosedStreamReachesTheFileNoMore) {
    // After its close a stream asks the file nothing: a rewind does nothing
    // (no seek), and a second close sets the failure flag without a word.
    Fixture f;
    open_emptied(f.file);
    f.store("1");
    f.file.close();
    EXPECT_FALSE(f.file.failed());
    f.state->seek_error = OsError{EIO};
    f.state->close_error = OsError{EIO};
    f.file.rewind();
    EXPECT_FALSE(f.file.failed());
    f.file.close();
    EXPECT_TRUE(f.file.failed());
    EXPECT_FALSE(f.said.take().has_value());
}

TEST(NumberFileFlags, FailedSeekLeavesAStreamThatReportsEndOfData) {
    Fixture f;
    f.state->seek_error = OsError{ESPIPE};
    open_emptied(f.file);
    f.store("1");
    f.file.rewind();
    EXPECT_TRUE(f.file.failed()) << "a failed seek fails the stream";
    EXPECT_TRUE(f.file.available().empty());
    const auto error = f.said.take();
    EXPECT_EQ(error->step, "rewind");
    EXPECT_EQ(error->why.error.code, ESPIPE);
}

TEST(NumberFileFlags, DestroyClosesAStreamStillOpen) {
    auto state = std::make_shared<FakeFileState>();
    {
        fakes::RecordingReporter said;
        NumberFile file(make_fake_file(state), said);
        open_emptied(file);
        file.store_line("12");
    }
    EXPECT_EQ(state->bytes, "12\r\n");
    EXPECT_FALSE(state->open);
}

TEST(NumberFileRead, TranslatesCrLfAndStopsAtSubstitute) {
    const struct {
        std::string bytes;
        std::string chars;
    } cases[] = {
        {"150\r\n7\r\n", "150\n7\n"},
        {"1\n2", "1\n2"},
        {"1\r2", "1\r2"},
        {"1\r\r\n", "1\r\n"},
        {"1\r", "1\r"},
        {"1\x1A"
         "2\r\n",
         "1"},
        {"\x1A"
         "1\r\n",
         ""},
        {"1\r\x1A", "1\r"},
        {"", ""},
        // Past the first eight line ends, where the bytes move a word at a
        // time: a byte next to CR is no CR.
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n\x0C\x0C\r\n\x0C\r\x0C\n\x0E\r\n\x0C\x0C\x0C\x0C\x0C\x0C\x0C\x0C"
         "\r\n",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n\x0C\x0C\n\x0C\r\x0C\n\x0E\n\x0C\x0C\x0C\x0C\x0C\x0C\x0C\x0C\n"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.state->bytes = c.bytes;  // as if written by another program
        f.file.open_unemptied("velmor.txt");
        EXPECT_EQ(f.read_all(), c.chars) << testing::PrintToString(c.bytes);
        EXPECT_EQ(f.read_all(), "") << "end of data stays";
    }
}

TEST(NumberFileRead, SameCharactersWhereverThePiecesEnd) {
    // Every CR, LF and 0x1A placement at and around each piece boundary, for
    // several buffer sizes and for the real one.
    const std::vector<std::string> patterns = {"\r\n", "\r", "\n", "\r\r\n", "\x1A", "\r\x1A", "\r\n\r\n"};
    for (const std::size_t buffer : {1, 2, 3, 4, 5, 8, 4096}) {
        for (const auto& pattern : patterns) {
            for (std::size_t at = buffer > 4 ? buffer - 4 : 0; at <= buffer + 2; ++at) {
                std::string bytes(at, 'a');
                bytes += pattern;
                bytes += "bc";
                for (const bool trailing : {true, false}) {
                    const std::string content = trailing ? bytes : bytes.substr(0, at + pattern.size());
                    Fixture f(buffer);
                    f.state->bytes = content;
                    f.file.open_unemptied("velmor.txt");
                    EXPECT_EQ(f.read_all(), reference::translate_read_back(content))
                        << "buffer " << buffer << " at " << at << " " << testing::PrintToString(content);
                }
            }
        }
    }
}

TEST(NumberFileRead, SameCharactersForDenseLineEnds) {
    // Lines of every short length, CR LF and lone CRs, runs of CRs, in one
    // piece and across pieces: the translation moves the bytes down a word
    // at a time over every CR it drops.
    std::string content;
    std::uint32_t r = 12345;
    for (int line = 0; line < 3000; ++line) {
        r = r * 1103515245U + 12345U;
        content.append((r >> 8) % 19, static_cast<char>('a' + line % 26));
        switch ((r >> 20) % 5) {
        case 0:
            content += "\r";
            break;
        case 1:
            content += "\r\r\n";
            break;
        case 2:
            content += "\n";
            break;
        default:
            content += "\r\n";
            break;
        }
    }
    for (const std::size_t buffer : {7, 8, 9, 64, 4096, 65536}) {
        Fixture f(buffer);
        f.state->bytes = content;
        f.file.open_unemptied("velmor.txt");
        EXPECT_EQ(f.read_all(), reference::translate_read_back(content)) << "buffer " << buffer;
    }
}

TEST(NumberFileRead, CrAs4096thByteBeforeLfIsOneLineFeed) {
    // The CR of 123 is a piece's last byte and its LF the next piece's
    // first. The CR waits in the stream's own buffer: no byte is read twice
    // and the position never moves back (a seek back, which past 4 GiB could
    // fail on Windows, once let the LF go and 123 and 456 merge into 123456).
    Fixture f;
    open_emptied(f.file);
    f.store(std::string(4090, '7'));
    f.store("123");
    f.store("456");
    f.file.rewind();
    EXPECT_EQ(f.read_all(), std::string(4090, '7') + "\n123\n456\n");
    EXPECT_EQ(f.state->read_requests, (std::vector<std::size_t>{4096, 6}));
    EXPECT_EQ(f.state->pos, f.state->bytes.size());
}

TEST(NumberFileRead, SubstituteEndsTheDataUntilTheRewind) {
    Fixture f;
    f.state->bytes =
        "12\r\n\x1A"
        "34\r\n";
    f.file.open_unemptied("velmor.txt");
    EXPECT_EQ(f.read_all(), "12\n");
    const std::size_t reads = f.state->read_requests.size();
    EXPECT_EQ(f.read_all(), "");
    EXPECT_EQ(f.state->read_requests.size(), reads) << "nothing more is read after a 0x1A";
    f.file.rewind();
    EXPECT_EQ(f.read_all(), "12\n");
}

TEST(NumberFileRead, RewindReadsFromTheFirstByte) {
    Fixture f;
    open_emptied(f.file);
    f.store("150");
    f.store("7");
    EXPECT_TRUE(f.file.available().empty()) << "a writing stream reads nothing";
    f.file.rewind();
    EXPECT_EQ(f.read_all(), "150\n7\n");
    const int calls = f.state->write_calls;
    f.store("8");
    EXPECT_EQ(f.state->write_calls, calls) << "a reading stream stores nothing";
}

TEST(NumberFileRead, ReadBackEndsWithTheBytesThisStreamWrote) {
    // Another program appends to the file while it is read back (the report
    // itself, through tee -a velmor.txt; each read here adds a line): the
    // read-back stops where this stream's own bytes end, at every buffer
    // size, and never takes a byte past them, not even to decide a CR that
    // ends a piece.
    for (const std::size_t buffer : {1, 2, 3, 5, 4096}) {
        Fixture f(buffer);
        open_emptied(f.file);
        f.store("150");
        f.store("7");
        f.file.rewind();
        f.state->appended_on_read = "150  30\r\n";
        EXPECT_EQ(f.read_all(), "150\n7\n") << "buffer " << buffer;
        EXPECT_EQ(f.read_all(), "") << "buffer " << buffer << ": the end stays the end";
        EXPECT_EQ(f.state->pos, 8U) << "buffer " << buffer << ": nothing read past the 8 bytes stored";
        f.file.rewind();
        EXPECT_EQ(f.read_all(), "150\n7\n") << "buffer " << buffer << " after a second rewind";
    }
}

TEST(NumberFileRead, FileCutShortWhileReadBackEndsEarly) {
    // Another program truncates the file in the middle of the last line:
    // the read-back delivers what is left and says it ended early; the
    // stream asks the file once per check with the size it stored.
    Fixture f;
    open_emptied(f.file);
    f.store("150");
    f.store("1234");
    EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
    f.file.rewind();
    f.state->cut_on_read = 7;
    EXPECT_EQ(f.read_all(), "150\n12");
    EXPECT_TRUE(f.file.ended_early());
    EXPECT_EQ(f.file.check_unchanged(), FileChange::truncated);
    f.file.rewind();
    EXPECT_FALSE(f.file.ended_early()) << "a rewind starts the read-back afresh";
    EXPECT_EQ(f.state->change_checks, 2);
}

TEST(NumberFileRead, BytesChangedWhileReadBackAreSeenAtTheLook) {
    // Another program writes over the stored bytes while they are read
    // back, size and name unchanged, or empties the file and fills it anew
    // (bigger than before, which alone would pass for an append): the look
    // after the read-back compares what was read with what was stored. A
    // 0x1A written in stops the read-back; the look reads the rest.
    const std::string stored = "150\r\n7\r\n12345\r\n";
    const struct {
        const char* name;
        std::function<void(std::string&)> change;
        FileChange seen;
    } cases[] = {
        {"unchanged", [](std::string&) {}, FileChange::none},
        {"one digit", [](std::string& b) { b[0] = '9'; }, FileChange::overwritten},
        {"two digits swapped", [](std::string& b) { std::swap(b[0], b[2]); }, FileChange::overwritten},
        {"two lines swapped", [](std::string& b) { b = "7\r\n150\r\n12345\r\n"; }, FileChange::overwritten},
        {"a 0x1A written in", [](std::string& b) { b[9] = '\x1A'; }, FileChange::overwritten},
        {"emptied and filled anew", [](std::string& b) { b = "9000001\r\n9000002\r\n9000003\r\n"; },
         FileChange::overwritten},
        {"appended to", [](std::string& b) { b += "150  30\r\n"; }, FileChange::appended},
    };
    for (const std::size_t buffer : {std::size_t{4}, NumberFile::default_buffer_size}) {
        for (const auto& c : cases) {
            Fixture f(buffer);
            open_emptied(f.file);
            f.store("150");
            f.store("7");
            f.store("12345");
            ASSERT_EQ(f.state->bytes, stored);
            EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
            f.file.rewind();
            f.state->on_read = [&](FakeFileState& s, int call) {
                if (call == 1) {
                    c.change(s.bytes);
                }
            };
            f.read_all();
            EXPECT_EQ(f.file.check_unchanged(), c.seen) << c.name << ", buffer " << buffer;
        }
    }
}

TEST(NumberFileRead, AfterTheReadBackTheStoredBytesAreReadAgainWhenTheTimesMoved) {
    // A write over bytes already read back (cat > velmor.txt, tee
    // velmor.txt on the report) moves the file's times: the look reads the
    // stored bytes once more. When the times stayed, it reads nothing.
    const struct {
        const char* name;
        bool times_move;
        std::function<void(std::string&)> change;
        FileChange seen;
        std::size_t reads_at_look;
    } cases[] = {
        {"nothing happened", false, [](std::string&) {}, FileChange::none, 0},
        {"overwritten", true, [](std::string& b) { b.replace(0, 9, "150  30\r\n"); }, FileChange::overwritten, 1},
        {"emptied and filled anew", true, [](std::string& b) { b = "150  30\r\n7  1.4\r\n12345  2469\r\n"; },
         FileChange::overwritten, 1},
        {"emptied", true, [](std::string& b) { b.clear(); }, FileChange::truncated, 0},
        {"appended to", true, [](std::string& b) { b += "150  30\r\n"; }, FileChange::appended, 1},
        {"only its times moved", true, [](std::string&) {}, FileChange::none, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        open_emptied(f.file);
        f.store("150");
        f.store("7");
        f.store("12345");
        f.state->times.modified_nanoseconds = 1;
        EXPECT_EQ(f.file.check_unchanged(), FileChange::none);
        f.file.rewind();
        EXPECT_EQ(f.read_all(), "150\n7\n12345\n");
        const std::size_t reads = f.state->read_requests.size();
        c.change(f.state->bytes);
        if (c.times_move) {
            f.state->times.modified_nanoseconds = 2;
        }
        EXPECT_EQ(f.file.check_unchanged(), c.seen) << c.name;
        EXPECT_EQ(f.state->read_requests.size() - reads, c.reads_at_look) << c.name;
    }
}

TEST(NumberFileRead, FaultsOfTheSecondReadingAreSaidOrSeen) {
    // The look's second reading of the stored bytes (the times moved) meets
    // the same faults as the first: a failed rewind or read is said once, as
    // a failed read-back, and is no change of its own; a file cut short
    // while it is read is truncated.
    const struct {
        const char* name;
        std::function<void(FakeFileState&)> fault;
        FileChange seen;
        std::optional<int> said;
    } cases[] = {
        {"the rewind fails", [](FakeFileState& s) { s.seek_error = OsError{EIO}; }, FileChange::none, EIO},
        {"a read fails", [](FakeFileState& s) { s.read_error = OsError{EIO}; }, FileChange::none, EIO},
        {"the file is cut while read",
         [](FakeFileState& s) {
             s.max_read = 4;
             s.on_read = [](FakeFileState& file, int) {
                 file.bytes.resize(std::min<std::size_t>(file.bytes.size(), 4));
             };
         },
         FileChange::truncated, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        open_emptied(f.file);
        f.store("150");
        f.store("7");
        f.store("12345");
        f.state->times.modified_nanoseconds = 1;
        EXPECT_EQ(f.file.check_unchanged(), FileChange::none) << c.name;
        f.file.rewind();
        EXPECT_EQ(f.read_all(), "150\n7\n12345\n") << c.name;
        f.state->times.modified_nanoseconds = 2;
        c.fault(*f.state);
        EXPECT_EQ(f.file.check_unchanged(), c.seen) << c.name;
        const auto said = f.said.take();
        if (c.said) {
            ASSERT_TRUE(said.has_value()) << c.name;
            EXPECT_EQ(said->step, "read back") << c.name;
            EXPECT_EQ(said->why.error.code, *c.said) << c.name;
        } else {
            EXPECT_FALSE(said.has_value()) << c.name;
        }
        EXPECT_FALSE(f.said.take().has_value()) << c.name << ": said twice";
    }
}

TEST(NumberFileRead, ReadErrorIsEndOfDataAndIsKeptForTheDriver) {
    Fixture f;
    open_emptied(f.file);
    f.store("1");
    f.file.rewind();
    f.state->read_error = OsError{EIO};
    EXPECT_TRUE(f.file.available().empty());
    const auto error = f.said.take();
    EXPECT_EQ(error->step, "read back");
    EXPECT_EQ(error->why.error.code, EIO);
}

}  // namespace
}  // namespace velmor
