// The capture phase: splits standard input into entries at whitespace and
// stores each one as a line of the number file, handed to the operating
// system before the next entry is read.
#pragma once

#include <optional>
#include <string_view>

#include "capture/entry_buffer.hpp"
#include "number_file/number_file.hpp"
#include "standard_streams/text_input.hpp"

namespace velmor {

// Reads the next entry into `entry` and returns its text there, valid until
// the next extraction. Returns nothing when the input
// ended before any byte of an entry (then `entry` is left as it was), or
// when a failed read cut the entry off (then `entry` holds its first part,
// to be dropped); either way the input's end-of-file flag is set. An entry
// cut off by the end of input is returned with that flag set too.
std::optional<std::string_view> extract_entry(TextInput& input, EntryBuffer& entry);

// Stores every entry until the end of input, whatever the state of the
// number file; each stream says its own first failure as it happens.
void capture(TextInput& input, NumberFile& file, EntryBuffer& entry);

}  // namespace velmor
