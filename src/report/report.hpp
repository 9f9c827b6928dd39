// The report phase: reads the number file back from its first byte and
// writes one report line per whole number to standard output, each handed to
// the operating system as soon as it is complete.
#pragma once

#include <string_view>

#include "diagnostics/diagnostics.hpp"
#include "number_file/number_file.hpp"
#include "standard_streams/text_output.hpp"

namespace velmor {

// Entries that are not whole numbers, or lie outside the 32-bit range, give
// a warning naming `file_name` and their line instead of a report line. The
// first failure of standard output is said by that stream, once; reading
// goes on to the end of the file all the same.
void report(NumberFile& file, TextOutput& output, Diagnostics& diag, std::string_view file_name);

}  // namespace velmor
