// What the process sets up for itself before the driver runs, where a
// platform needs it.
#pragma once

namespace velmor {

// A file-size limit must show as an ordinary write failure, reported like
// a full disk, instead of ending the process without a word; on Windows the
// console's interrupts get their handler here, before the number file or the
// console can need it.
void prepare_process();

}  // namespace velmor
