// POSIX start-up: SIGXFSZ ignored, so that a write past the file-size limit
// (ulimit -f) fails with EFBIG and is reported, instead of killing the
// process with its file ending in part of a line and no key wait. Nothing
// else is changed: SIGINT and SIGPIPE keep their usual effect.
#include <csignal>

#include "platform/process_start.hpp"

namespace velmor {

void prepare_process() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace velmor
