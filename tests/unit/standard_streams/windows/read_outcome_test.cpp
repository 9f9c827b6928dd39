// What a read of standard input comes to, for every combination of success,
// count and error that a platform can report. The Windows console's
// interrupted read (success, no bytes, an abort) is the case that must never
// look like the end of input, and an empty non-blocking pipe
// must be waited on, never taken for its end or for a failure.
#include "standard_streams/windows/read_outcome.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ReadOutcome, Table) {
    using enum ReadError;
    using enum ReadOutcome;
    const struct {
        const char* name;
        ReadCall call;
        ReadOutcome outcome;
    } cases[] = {
        {"bytes", {true, 5, none}, data},
        {"bytes with an abort left over", {true, 5, aborted}, data},
        {"bytes with another error left over", {true, 1, other}, data},
        {"no bytes: end of file, closed pipe, Ctrl+Z line", {true, 0, none}, end_of_input},
        {"console read cut short by Ctrl+C", {true, 0, aborted}, interrupted},
        {"no bytes with another error left over", {true, 0, other}, end_of_input},
        {"no bytes, the pipe's writer gone", {true, 0, writer_gone}, end_of_input},
        {"failed: interrupted", {false, 0, aborted}, interrupted},
        {"failed: the pipe's writer gone", {false, 0, writer_gone}, end_of_input},
        {"failed: an empty non-blocking pipe", {false, 0, would_block}, wait},
        {"no bytes, an empty non-blocking pipe", {true, 0, would_block}, wait},
        {"bytes from a non-blocking pipe", {true, 7, would_block}, data},
        {"failed: another error", {false, 0, other}, failure},
        {"failed with no error given", {false, 0, none}, failure},
        {"failed, a count given anyway", {false, 3, other}, failure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_outcome(c.call), c.outcome) << c.name;
    }
}

}  // namespace
}  // namespace velmor
