// Which way each code page is converted exactly; see code_page.hpp. The
// pages without flags are those that WideCharToMultiByte refuses
// WC_NO_BEST_FIT_CHARS on (ERROR_INVALID_FLAGS); a page missing here that
// refuses it all the same is converted by the round trip too.
#include "platform/windows/code_page.hpp"

namespace velmor {

ExactConversion exact_conversion(unsigned code_page) {
    switch (code_page) {
    case 65001:  // UTF-8
    case 54936:  // GB18030
        return ExactConversion::every_character;
    case 42:     // Symbol
    case 52936:  // HZ-GB2312
    case 65000:  // UTF-7
        return ExactConversion::round_trip;
    default:
        break;
    }
    // ISO-2022 (Japanese, Korean, Chinese) and ISCII (the Indian scripts).
    if ((code_page >= 50220 && code_page <= 50229) || (code_page >= 57002 && code_page <= 57011)) {
        return ExactConversion::round_trip;
    }
    return ExactConversion::no_best_fit_flag;
}

}  // namespace velmor
