// The number reader; see number_reader.hpp. It keeps its own end: once a
// step meets the end of data, every later read is the end.
#include "report/number_reader.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "report/eight_digits.hpp"
#include "text/whitespace.hpp"

namespace velmor {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// The steps below scan the stream's buffered block with a local index and
// consume what they took at once, instead of a character at a time; where a
// block runs out they ask for the next one, so the file is read exactly when
// a character-by-character reader would read it. On one long bad line the
// rest of the line is one memchr pass. (Figures in bench/README.md.)

bool NumberReader::skip_whitespace() {
    for (;;) {
        const auto block = file_.available();
        if (block.empty()) {
            return false;
        }
        std::size_t i = 0;
        while (i < block.size() && is_whitespace(block[i])) {
            line_ += block[i] == '\n' ? 1 : 0;
            ++i;
        }
        file_.consume(i);
        if (i < block.size()) {
            return true;
        }
    }
}

bool NumberReader::take_sign() {
    const unsigned char c = file_.available().front();
    if (c != '-' && c != '+') {
        return false;
    }
    excerpt_.add(c);
    file_.consume(1);
    return c == '-';
}

bool NumberReader::digit_follows() {
    const auto block = file_.available();
    return !block.empty() && is_digit(block.front());
}

// Accumulates until the magnitude is certainly out of range, then only takes
// the remaining digits. The digits go into the excerpt only when a warning
// may need them: when the run goes on into the next block (the block is
// about to be replaced) or ends out of range.
NumberReader::Digits NumberReader::take_digits(std::uint64_t limit) {
    constexpr std::uint64_t past_any_limit = 2147483649ULL;
    Digits digits;
    for (;;) {
        const auto block = file_.available();
        if (block.empty()) {
            ended_ = true;
            digits.at_end = true;
            return digits;
        }
        std::size_t i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            while (block.size() - i >= 8 && digits.magnitude < past_any_limit) {
                const std::optional<std::uint32_t> eight = eight_digits(block.data() + i);
                if (!eight) {
                    break;
                }
                digits.magnitude = digits.magnitude * 100000000 + *eight;
                i += 8;
            }
        }
        while (i < block.size() && is_digit(block[i])) {
            if (digits.magnitude < past_any_limit) {
                digits.magnitude = digits.magnitude * 10 + static_cast<std::uint64_t>(block[i] - '0');
            }
            ++i;
        }
        const bool more = i == block.size();
        if (more || digits.magnitude > limit) {
            excerpt_.add(block.data(), i);
        }
        file_.consume(i);
        if (!more) {
            return digits;
        }
    }
}

void NumberReader::skip_rest_of_line() {
    for (auto block = file_.available();; block = file_.available()) {
        if (block.empty()) {
            ended_ = true;
            return;
        }
        const void* line_feed = std::memchr(block.data(), '\n', block.size());
        const std::size_t n =
            line_feed != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(line_feed) - block.data())
                                 : block.size();
        excerpt_.add(block.data(), n);
        file_.consume(n);
        if (line_feed != nullptr) {
            return;
        }
    }
}

NumberRead NumberReader::next() {
    NumberRead read;
    if (ended_ || !skip_whitespace()) {
        ended_ = true;
        return read;
    }
    read.line = line_;
    excerpt_.clear();

    const bool negative = take_sign();
    if (!digit_follows()) {
        read.kind = NumberRead::Kind::not_a_number;
        skip_rest_of_line();
        return read;
    }
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    const Digits digits = take_digits(limit);
    if (digits.magnitude > limit) {
        // Whatever is glued to the digits belongs to the same bad entry: one
        // warning for the line, quoting all of it.
        read.kind = NumberRead::Kind::out_of_range;
        if (!digits.at_end) {
            skip_rest_of_line();
        }
        return read;
    }
    // Digits that end where another program cut the file short are the
    // start of a longer entry, not a number anybody typed.
    if (digits.at_end && file_.ended_early()) {
        return NumberRead{};
    }
    read.kind = NumberRead::Kind::number;
    read.value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(digits.magnitude))
                          : static_cast<std::int32_t>(digits.magnitude);
    return read;
}

}  // namespace velmor
