// What the process sets up for itself before the driver runs, where a
// platform needs it.
#pragma once

namespace velmor {

// A file-size limit must show as an ordinary write failure, reported like
// a full disk, instead of ending the process without a word. The handler of
// the interrupts that end the process (the ending signals on POSIX, the
// console's interrupts on Windows) is installed here, for the whole run,
// before the number file or the console can need it.
void prepare_process();

}  // namespace velmor
