// Raw byte access to the process's standard input, output and error, as the
// ByteSource and ByteSink of io_types.hpp. No translation happens here: the
// text layers above (input translation, text-mode output) are portable and
// shared by every platform.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/io_types.hpp"

namespace velmor {

// The stream's name as the messages use it ("standard output").
std::string_view name_of(StandardStream stream);

ByteSource& standard_input();
ByteSink& standard_output();
ByteSink& standard_error();

}  // namespace velmor
