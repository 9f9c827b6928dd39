// Where a piece of console input can be cut; see console_text.hpp.
#include "standard_streams/windows/console_text.hpp"

namespace velmor {

std::size_t whole_units(std::u16string_view units) {
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        return units.size() - 1;
    }
    return units.size();
}

}  // namespace velmor
