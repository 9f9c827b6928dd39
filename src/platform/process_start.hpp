// What the process sets up for itself before the driver runs, where a
// platform needs it.
#pragma once

namespace velmor {

// A file-size limit must show as an ordinary write failure, reported like
// a full disk, instead of ending the process without a word.
void prepare_process();

}  // namespace velmor
