// Reads stored entries back as signed 32-bit whole numbers, one at a time,
// from the number file stream's characters. Decimal only, at most one sign,
// leading whitespace skipped; a number ends at the first character that is
// not a digit, which stays for the next read.
#pragma once

#include <cstdint>

#include "number_file/number_file.hpp"
#include "report/excerpt.hpp"

namespace velmor {

struct NumberRead {
    enum class Kind {
        number,        // `value` holds it
        end,           // end of data, or a stream that can no longer be read; then always
        not_a_number,  // no digit after the optional sign; the rest of the line was skipped
        out_of_range,  // digits outside -2147483648..2147483647; the rest of the line was skipped
    };
    Kind kind = Kind::end;
    std::int32_t value = 0;
    // 1-based line of the file on which the text that was read starts.
    std::uint64_t line = 0;
};

class NumberReader {
public:
    explicit NumberReader(NumberFile& file) : file_(file) {}

    NumberRead next();

    // The text of the last not_a_number or out_of_range read, for a warning.
    const Excerpt& excerpt() const { return excerpt_; }

private:
    // The steps of one read, in their order. Each scans the stream's
    // buffered block and consumes what it took.
    struct Digits {
        std::uint64_t magnitude = 0;  // exact up to 2147483649, past any limit above
        bool at_end = false;          // the digits ran to the end of data
    };
    // Skips whitespace, counting lines; false at the end of data.
    bool skip_whitespace();
    // Takes one '+' or '-' at the front; whether it was '-'.
    bool take_sign();
    bool digit_follows();
    // Takes every digit; `limit` is the largest magnitude the sign allows.
    Digits take_digits(std::uint64_t limit);
    // Takes the rest of a bad line into the excerpt, up to its line feed.
    void skip_rest_of_line();

    NumberFile& file_;
    std::uint64_t line_ = 1;
    bool ended_ = false;  // a step met the end of data
    Excerpt excerpt_;
};

}  // namespace velmor
