// A console that only counts key waits, for runs of the driver in memory.
#pragma once

#include "key_wait/console.hpp"

namespace velmor::fakes {

class CountingConsole final : public Console {
public:
    void wait_for_key() override { ++waits; }
    int waits = 0;
};

}  // namespace velmor::fakes
