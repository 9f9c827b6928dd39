// The number file opened as the driver opens it, for the tests that start
// from an emptied file: open_unemptied() and then empty(), which also
// leaves a stream whose open failed refused.
#pragma once

#include "number_file/number_file.hpp"

namespace velmor::fakes {

inline void open_emptied(NumberFile& file, const char* name = "velmor.txt") {
    file.open_unemptied(name);
    file.empty();
}

}  // namespace velmor::fakes
