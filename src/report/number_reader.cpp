// The number reader; see number_reader.hpp. It sets the stream's end-of-file
// flag when it meets the end of data, and the failure flag with it when no
// number was found there.
#include "report/number_reader.hpp"

#include "whitespace.hpp"

namespace velmor {

namespace {

constexpr int end_of_data = NumberFile::end_of_data;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

void NumberReader::skip_rest_of_line() {
    for (int c = file_.peek(); c != '\n'; c = file_.peek()) {
        if (c == end_of_data) {
            file_.set_eof();
            return;
        }
        excerpt_.add(static_cast<unsigned char>(c));
        file_.take();
    }
}

NumberRead NumberReader::next() {
    NumberRead read;
    if (file_.any_flag()) {
        file_.set_fail();
        return read;
    }

    int c = file_.peek();
    while (c != end_of_data && is_whitespace(static_cast<unsigned char>(c))) {
        if (c == '\n') {
            ++line_;
        }
        file_.take();
        c = file_.peek();
    }
    if (c == end_of_data) {
        file_.set_eof();
        file_.set_fail();
        return read;
    }

    read.line = line_;
    excerpt_.clear();
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        excerpt_.add(static_cast<unsigned char>(c));
        file_.take();
        c = file_.peek();
    }
    if (!is_digit(c)) {
        read.kind = NumberRead::Kind::not_a_number;
        skip_rest_of_line();
        return read;
    }

    // Accumulate until the magnitude is certainly out of range, then only
    // take the remaining digits.
    constexpr std::uint64_t past_any_limit = 2147483649ULL;
    std::uint64_t magnitude = 0;
    while (is_digit(c)) {
        if (magnitude < past_any_limit) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
        excerpt_.add(static_cast<unsigned char>(c));
        file_.take();
        c = file_.peek();
    }
    if (c == end_of_data) {
        file_.set_eof();
    }

    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit) {
        // Whatever is glued to the digits belongs to the same bad entry: one
        // warning for the line, quoting all of it.
        read.kind = NumberRead::Kind::out_of_range;
        if (c != end_of_data) {
            skip_rest_of_line();
        }
        return read;
    }
    read.kind = NumberRead::Kind::number;
    read.value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                          : static_cast<std::int32_t>(magnitude);
    return read;
}

}  // namespace velmor
