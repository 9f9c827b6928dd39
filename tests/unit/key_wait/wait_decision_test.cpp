// Whether the key wait waits: only at a console someone can type at, that
// the process has to itself, with neither standard output nor standard
// error read by another program through a pipe. Standard input is no fact:
// echo 5 | velmor waits.
#include "key_wait/wait_decision.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(WaitDecision, Table) {
    const struct {
        const char* what;
        WaitFacts facts;
        bool waits;
    } cases[] = {
        {"a typed run at a terminal or a shown console", {true, true, true, false, false}, true},
        {"no terminal (a service, setsid, cron)", {false, true, true, false, false}, false},
        {"no console and both streams piped", {false, true, true, true, true}, false},
        {"nobody at the console (no window, a hidden one)", {true, false, true, false, false}, false},
        {"a job in the background of its shell", {true, true, false, false, false}, false},
        {"velmor | less", {true, true, true, true, false}, false},
        {"velmor 2>&1 >/dev/null | less", {true, true, true, false, true}, false},
        {"both streams into one pager", {true, true, true, true, true}, false},
        {"piped, in the background, at a hidden console", {true, false, false, true, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(should_wait(c.facts), c.waits) << c.what;
    }
}

}  // namespace
}  // namespace velmor
