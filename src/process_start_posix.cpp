// POSIX start-up: SIGXFSZ ignored, so that a write past the file-size limit
// (ulimit -f) fails with EFBIG and is reported, instead of killing the
// process with its file ending in part of a line and no key wait; then the
// handler of every other ending signal, in place for the whole run
// (platform/posix_interrupt.hpp), so that no such signal cuts a write short
// and the number file and the terminal are set right before it ends the
// process. The signals keep their usual effect otherwise: SIGINT and
// SIGPIPE still end the process, by themselves.
#include <csignal>

#include "platform/posix_interrupt.hpp"
#include "process_start.hpp"

namespace velmor {

void prepare_process() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    posix::install_ending_handlers();
}

}  // namespace velmor
