// The decision whether the key wait waits; see wait_decision.hpp.
#include "key_wait/wait_decision.hpp"

namespace velmor {

bool should_wait(const WaitFacts& facts) {
    return facts.console_open && facts.someone_at_it && facts.in_foreground && !facts.output_is_pipe &&
           !facts.error_is_pipe;
}

}  // namespace velmor
