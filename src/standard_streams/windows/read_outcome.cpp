// The read-outcome decision; see read_outcome.hpp.
#include "standard_streams/windows/read_outcome.hpp"

namespace velmor {

ReadOutcome read_outcome(const ReadCall& call) {
    if (call.succeeded && call.count > 0) {
        return ReadOutcome::data;
    }
    switch (call.error) {
    case ReadError::aborted:
        return ReadOutcome::interrupted;
    case ReadError::writer_gone:
        // A pipe whose writer has closed it: its end, not a fault.
        return ReadOutcome::end_of_input;
    case ReadError::would_block:
        return ReadOutcome::wait;
    case ReadError::none:
    case ReadError::other:
        break;
    }
    // After a successful call the error can be left over from inside the
    // call; only an abort says more than the count.
    return call.succeeded ? ReadOutcome::end_of_input : ReadOutcome::failure;
}

}  // namespace velmor
