// The whole run through the driver, with fake streams, a fake number file
// and a console that counts key waits: exact standard output bytes,
// warnings, one message per failure, and the exit status.
#include "driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "counting_console.hpp"
#include "diagnostics/os_error.hpp"
#include "fake_file.hpp"
#include "message_lines.hpp"

namespace velmor {
namespace {

using fakes::CountingConsole;
using fakes::FakeFileState;
using fakes::StringSink;
using fakes::StringSource;
using testing_support::message_lines;

// What one run left behind, gathered after run has returned, so that a test can compare bytes,
// status and counts side by side.
struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::string file;
    int waits;
    int input_reads;
};

// Runs the driver once on fresh fake streams. The caller shares state with the fake file: it sets
// faults there beforehand and can still look at the counters afterwards. fail_output_from_write is
// the number, counted from 1, of the first write to standard output that fails; 0 lets them all
// through.
Outcome run_with(const std::string& input, const std::shared_ptr<FakeFileState>& state,
                 int fail_output_from_write = 0) {
    StringSource in(input);
    StringSink out;
    out.fail_from_write = fail_output_from_write;
    StringSink err;
    CountingConsole console;
    const int status = run({in, out, err, fakes::make_fake_file(state), console});
    return {status, out.bytes, err.bytes, state->bytes, console.waits, in.reads()};
}

Outcome run_with(const std::string& input) { return run_with(input, std::make_shared<FakeFileState>()); }

// The file holds each number on a line of its own, and the report puts a fifth of it after two
// spaces: 150 / 5 is 30 and 7 / 5 is 1.4.
TEST(Run, ReportsEachStoredNumber) {
    const Outcome r = run_with("150 7\n");
    EXPECT_EQ(r.file, "150\r\n7\r\n");
    EXPECT_EQ(r.out, "150  30\r\n7  1.4\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.waits, 1);
}

TEST(Run, EmptyInputGivesAnEmptyFileAndNoOutput) {
    const Outcome r = run_with("");
    EXPECT_EQ(r.file, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.waits, 1);
}

TEST(Run, WarnsAboutEntriesThatAreNotWholeNumbersAndGoesOn) {
    const Outcome r = run_with("abc 5\n2147483648 6\n12abc -0 3.5\n");
    EXPECT_EQ(r.out, "5  1\r\n6  1.2\r\n12  2.4\r\n0  0\r\n3  0.6\r\n");
    EXPECT_EQ(r.err, message_lines("velmor: velmor.txt line 1: not a whole number: \"abc\"\n"
                                   "velmor: velmor.txt line 3: out of range: \"2147483648\"\n"
                                   "velmor: velmor.txt line 5: not a whole number: \"abc\"\n"
                                   "velmor: velmor.txt line 7: not a whole number: \".5\"\n"));
    EXPECT_EQ(r.status, 0);
}

TEST(Run, FileThatCannotBeOpenedIsReportedOnceAndInputIsStillRead) {
    auto state = std::make_shared<FakeFileState>();
    state->open_error = OsError{EISDIR};
    const Outcome r = run_with("1 2 3\n", state);
    EXPECT_EQ(r.status, 1);
    // describe supplies the error text, so the expected message follows whatever wording the
    // platform has for it.
    EXPECT_EQ(r.err, message_lines("velmor: cannot open velmor.txt: " + describe(OsError{EISDIR}) + "\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.waits, 1);
}

// The close comes after the report, so the report line is already out when the failure turns the
// status to 1.
TEST(Run, FailedCloseIsReported) {
    auto state = std::make_shared<FakeFileState>();
    state->close_error = OsError{EIO};
    const Outcome r = run_with("4\n", state);
    EXPECT_EQ(r.out, "4  0.8\r\n");
    EXPECT_EQ(r.err, message_lines("velmor: cannot close velmor.txt: " + describe(OsError{EIO}) + "\n"));
    EXPECT_EQ(r.status, 1);
}

TEST(Run, EachFailureOfTheFileNamesItsStepAndNoReportFollows) {
    const auto write_fails = [](int call, std::size_t offered) {
        return call == 2 ? IoResult::failure(OsError{ENOSPC}) : IoResult::done(std::min<std::size_t>(offered, 2));
    };
    const struct {
        const char* name;
        std::function<void(FakeFileState&)> fault;
        std::string message;
        std::string file;
    } cases[] = {
        {"empty", [](FakeFileState& s) { s.empty_error = OsError{EINVAL}; },
         "cannot empty velmor.txt: " + describe(OsError{EINVAL}), "old\r\n"},
        // The first failure is the one told: the close that follows a failed
        // emptying fails too.
        {"empty, then close",
         [](FakeFileState& s) {
             s.empty_error = OsError{EIO};
             s.close_error = OsError{EBADF};
         },
         "cannot empty velmor.txt: " + describe(OsError{EIO}), "old\r\n"},
        {"write", [&](FakeFileState& s) { s.write_plan = write_fails; },
         "cannot write velmor.txt: " + describe(OsError{ENOSPC}), ""},
        {"write and cut back",
         [&](FakeFileState& s) {
             s.write_plan = write_fails;
             s.cut_error = OsError{EIO};
         },
         "cannot write velmor.txt: " + describe(OsError{ENOSPC}) +
             "; cannot cut it back to its last whole line: " + describe(OsError{EIO}),
         "12"},
        {"rewind", [](FakeFileState& s) { s.seek_error = OsError{ESPIPE}; },
         "cannot rewind velmor.txt: " + describe(OsError{ESPIPE}), "123\r\n"},
        {"read back", [](FakeFileState& s) { s.read_error = OsError{EIO}; },
         "cannot read back velmor.txt: " + describe(OsError{EIO}), "123\r\n"},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<FakeFileState>();
        state->bytes = "old\r\n";
        c.fault(*state);
        const Outcome r = run_with("123\n", state);
        EXPECT_EQ(r.err, message_lines("velmor: " + c.message + "\n")) << c.name;
        EXPECT_EQ(r.out, "") << c.name << ": a partial report could pass for a whole one";
        EXPECT_EQ(r.file, c.file) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.waits, 1) << c.name;
    }
}

TEST(Run, ChangeByAnotherProgramIsToldOfOnce) {
    // Seen when the capture ends: no report at all. Seen when the report
    // ends: the lines before the cut, none from a line cut short, and the
    // message after them. Bytes added behind this run's own while the
    // report runs (velmor | tee -a velmor.txt) are not read and change
    // nothing of the run's.
    const struct {
        const char* name;
        std::function<void(FakeFileState&)> change;
        const char* what;  // nullptr: no message
        std::string out;
        int checks;
    } cases[] = {
        {"removed", [](FakeFileState& s) { s.removed = true; }, "removed", "", 1},
        {"renamed over", [](FakeFileState& s) { s.replaced = true; }, "replaced by another file", "", 1},
        {"appended to in the capture", [](FakeFileState& s) { s.appended_on_write = "x\r\n"; }, "appended to", "", 1},
        {"truncated in the report", [](FakeFileState& s) { s.cut_on_read = 10; }, "truncated", "150  30\r\n7  1.4\r\n",
         2},
        // A cut that leaves every digit of the last line (only its LF
        // goes) still shows that number, and is said.
        {"truncated by its last LF in the report", [](FakeFileState& s) { s.cut_on_read = 14; }, "truncated",
         "150  30\r\n7  1.4\r\n12345  2469\r\n", 2},
        {"appended to in the report", [](FakeFileState& s) { s.appended_on_read = "150  30\r\n"; }, nullptr,
         "150  30\r\n7  1.4\r\n12345  2469\r\n", 2},
        {"overwritten in the report",
         [](FakeFileState& s) { s.on_read = [](FakeFileState& f, int) { f.bytes[0] = '9'; }; }, "overwritten",
         "950  190\r\n7  1.4\r\n12345  2469\r\n", 2},
        {"emptied and filled anew in the report",
         [](FakeFileState& s) { s.on_read = [](FakeFileState& f, int) { f.bytes = "90\r\n1\r\n22222\r\n3\r\n"; }; },
         "overwritten", "90  18\r\n1  0.2\r\n22222  4444.4\r\n3  0.6\r\n", 2},
        {"overwritten after the report",
         [](FakeFileState& s) {
             s.on_look = [](FakeFileState& f, int look) {
                 if (look == 2) {
                     f.bytes = "150  30\r\n7  1.4\r\n12345  2469\r\n";
                     ++f.times.modified_seconds;
                 }
             };
         },
         "overwritten", "150  30\r\n7  1.4\r\n12345  2469\r\n", 2},
        {"unchanged", [](FakeFileState&) {}, nullptr, "150  30\r\n7  1.4\r\n12345  2469\r\n", 2},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<FakeFileState>();
        c.change(*state);
        const Outcome r = run_with("150 7 12345\n", state);
        const std::string message =
            c.what != nullptr
                ? "velmor: velmor.txt: changed by another program during the run: " + std::string(c.what) + "\n"
                : "";
        EXPECT_EQ(r.err, message_lines(message)) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.what != nullptr ? 1 : 0) << c.name;
        EXPECT_EQ(r.waits, 1) << c.name;
        EXPECT_EQ(state->change_checks, c.checks)
            << c.name << ": one look when the capture ends, one when the report ends";
    }
}

TEST(Run, FailedSyncIsAFailedWriteAndTheReportStillRuns) {
    // The entries are in the file for every reader; only the disk may not
    // have them. Said as a failed write, with the system's reason.
    auto state = std::make_shared<FakeFileState>();
    state->sync_error = OsError{EIO};
    const Outcome r = run_with("150 7\n", state);
    EXPECT_EQ(r.err, message_lines("velmor: cannot write velmor.txt: " + describe(OsError{EIO}) + "\n"));
    EXPECT_EQ(r.out, "150  30\r\n7  1.4\r\n");
    EXPECT_EQ(r.file, "150\r\n7\r\n");
    EXPECT_EQ(state->writes_before_sync, 2);
    EXPECT_EQ(state->reads_before_sync, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.waits, 1);
}

TEST(Run, FileThatKeepsItsBytesWhenEmptiedGetsNoEntry) {
    auto state = std::make_shared<FakeFileState>();
    state->bytes = "old old old\r\n";
    state->empty_ignored = true;
    const Outcome r = run_with("5\n", state);
    EXPECT_EQ(r.err, message_lines("velmor: velmor.txt: could not be emptied; nothing was stored in it\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.file, "old old old\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.waits, 1);
}

TEST(Run, StandardStreamThatIsTheFileLeavesItUnchanged) {
    // Standard input would read an emptied file; standard output or error
    // would feed the report or the warnings back into the read-back without
    // end. One message, naming the first such stream; nothing read. A file
    // that another run holds is refused the same way: emptying it would
    // destroy that run's entries.
    const struct {
        const char* name;
        // The order in this list does not decide the message: "all three" puts error first, yet
        // standard input is named. Input goes before output, and output before error.
        std::vector<StandardStream> same_as;
        const char* stream;
        bool held_by_another_run = false;
    } cases[] = {
        {"input", {StandardStream::input}, "standard input"},
        {"output", {StandardStream::output}, "standard output"},
        {"error", {StandardStream::error}, "standard error"},
        {"output and error", {StandardStream::output, StandardStream::error}, "standard output"},
        {"all three", {StandardStream::error, StandardStream::output, StandardStream::input}, "standard input"},
        {"held by another run", {}, nullptr, true},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<FakeFileState>();
        // The input would store these same bytes, so the contents alone could not tell an
        // untouched file from one emptied and written again; the counts of reads and writes below
        // can.
        state->bytes = "5\r\n6\r\n";
        state->same_as = c.same_as;
        state->held_by_another_run = c.held_by_another_run;
        const Outcome r = run_with("5\n6\n", state);
        // stream is null in the row held by another run; choosing by the flag keeps a std::string
        // from being built from a null pointer.
        const std::string why =
            c.held_by_another_run ? std::string("in use by another program") : std::string(c.stream) + " is this file";
        EXPECT_EQ(r.err, message_lines("velmor: velmor.txt: " + why + "; it was left unchanged\n")) << c.name;
        EXPECT_EQ(r.file, "5\r\n6\r\n") << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.input_reads, 0) << c.name;
        EXPECT_FALSE(state->open) << c.name;
        EXPECT_EQ(state->write_calls, 0) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.waits, 1) << c.name;
    }
}

TEST(Run, FailedReadOfStandardInputEndsInputAndIsReported) {
    // Every entry ended before the failure is stored and reported, but not
    // the one it cut off; the failure itself is one message and status 1,
    // never a silent end.
    const struct {
        const char* name;
        // The trailing space decides: in "1 2 " it ends the 2, which is stored; in "1 2" the
        // failure comes before anything has ended the 2, which could be the start of a longer
        // number, so it is dropped.
        const char* input;
        std::string file;
        std::string out;
    } cases[] = {
        {"at once", "", "", ""},
        {"after entries", "1 2 ", "1\r\n2\r\n", "1  0.2\r\n2  0.4\r\n"},
        {"inside an entry", "1 2", "1\r\n", "1  0.2\r\n"},
    };
    for (const auto& c : cases) {
        auto state = std::make_shared<FakeFileState>();
        // Set up by hand instead of through run_with, because the source has to be told to fail
        // where its text ends.
        StringSource in(c.input);
        in.fail_at_end();
        StringSink out;
        StringSink err;
        CountingConsole console;
        const int status = run({in, out, err, fakes::make_fake_file(state), console});
        EXPECT_EQ(err.bytes, message_lines("velmor: cannot read standard input: " + describe(OsError{EIO}) + "\n"))
            << c.name;
        EXPECT_EQ(state->bytes, c.file) << c.name;
        EXPECT_EQ(out.bytes, c.out) << c.name;
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(console.waits, 1) << c.name;
    }
}

// The first report line goes out with the first write and the second write fails, so one line is
// all that arrives. The file holds all three entries because they are stored before the report
// starts.
TEST(Run, FailedStandardOutputIsReportedOnceAndTheFileStaysWhole) {
    auto state = std::make_shared<FakeFileState>();
    const Outcome r = run_with("1 2 3\n", state, 2);
    EXPECT_EQ(r.out, "1  0.2\r\n");
    EXPECT_EQ(r.err, message_lines("velmor: cannot write standard output: " + describe(OsError{EPIPE}) + "\n"));
    EXPECT_EQ(r.file, "1\r\n2\r\n3\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.waits, 1);
}

// An answer to --help or --version: the text with CR LF line ends on
// standard output, and a failure to write it one message and status 1.
TEST(Answer, WritesTheTextAndDecidesTheStatus) {
    const struct {
        // 0 lets every write through; 1 fails the first, so nothing of the text gets out.
        int fail_from_write;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {0, "velmor 1.2.3\r\nsecond\r\n", "", 0},
        {1, "", message_lines("velmor: cannot write standard output: " + describe(OsError{EPIPE}) + "\n"), 1},
    };
    for (const auto& c : cases) {
        StringSink out;
        out.fail_from_write = c.fail_from_write;
        StringSink err;
        // answer is given no console, so unlike run it has no key wait to check.
        const int status = answer("velmor 1.2.3\nsecond\n", out, err);
        EXPECT_EQ(out.bytes, c.out);
        EXPECT_EQ(err.bytes, c.err);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
}  // namespace velmor
