// Windows: console input as the Windows console hands it over: UTF-16 units,
// read in pieces of a bounded size. A character outside the Basic Multilingual
// Plane is two units (a surrogate pair), and a piece may end between them; the
// pair must be converted whole, so its first half waits for the next piece.
// Pure and portable, so that its table runs on every platform.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor {

// How many units at the front of `units` can be converted now: all of
// them, but for a high surrogate at the end, which is held back for the
// piece that brings its low half.
std::size_t whole_units(std::u16string_view units);

}  // namespace velmor
