// The diagnostics sink; see diagnostics.hpp.
#include "diagnostics.hpp"

#include <string>

namespace velmor {

void Diagnostics::emit(std::string_view what, std::string_view why) {
    line_.assign("velmor: ");
    line_ += what;
    line_ += ": ";
    line_ += why;
    line_ += '\n';
    // Nothing more can be done when standard error itself fails.
    write_all(sink_, reinterpret_cast<const unsigned char*>(line_.data()), line_.size());
}

void Diagnostics::error(std::string_view what, OsError why) {
    failed_ = true;
    emit(what, describe(why));
}

void Diagnostics::warning(std::string_view what, std::string_view why) { emit(what, why); }

}  // namespace velmor
