// The diagnostics sink; see diagnostics.hpp.
#include "diagnostics/diagnostics.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "diagnostics/os_error.hpp"

namespace velmor {

namespace {

std::string cannot(std::string_view step, std::string_view what) {
    std::string text("cannot ");
    text += step;
    text += ' ';
    text += what;
    return text;
}

constexpr std::string_view prefix = "velmor: ";

}  // namespace

// The line is laid out in one pass into the reused string, the fixed pieces
// placed by copies of known size: appending piece by piece cost a large part
// of each warning (callgrind, on a file of short words; figures in
// bench/README.md). The string only grows, so that it is not filled anew for
// each line.
char* Diagnostics::message_body(std::size_t most) {
    const std::size_t size = prefix.size() + most + message_line_end().size();
    if (line_.size() < size) {
        line_.resize(size);
    }
    char* const p = line_.data();
    std::memcpy(p, prefix.data(), prefix.size());
    return p + prefix.size();
}

void Diagnostics::send(const char* body, char* body_end) {
    // One or two bytes: a loop, where memcpy of a length it cannot see is a
    // library call.
    const std::string_view line_end = message_line_end();
    std::copy(line_end.begin(), line_end.end(), body_end);
    const auto size = static_cast<std::size_t>(body_end - body) + prefix.size() + line_end.size();
    // Nothing more can be done when standard error itself fails.
    static_cast<void>(write_all(sink_, reinterpret_cast<const unsigned char*>(body - prefix.size()), size));
}

void Diagnostics::emit(std::string_view what, std::string_view why) {
    static constexpr std::string_view separator = ": ";
    char* const body = message_body(what.size() + separator.size() + why.size());
    char* p = body;
    std::memcpy(p, what.data(), what.size());
    p += what.size();
    std::memcpy(p, separator.data(), separator.size());
    p += separator.size();
    std::memcpy(p, why.data(), why.size());
    p += why.size();
    send(body, p);
}

void Diagnostics::report(const StreamFailure& failure, std::string_view name) {
    failed_ = true;
    std::string why =
        failure.why.kind == Reason::Kind::took_nothing ? "the system accepted no bytes" : describe(failure.why.error);
    if (failure.cut_back) {
        // The file may now end in part of a line; the user must know.
        why += "; cannot cut it back to its last whole line: ";
        why += describe(*failure.cut_back);
    }
    emit(cannot(failure.step, name), why);
}

void Diagnostics::error(std::string_view what, std::string_view why) {
    failed_ = true;
    emit(what, why);
}

void Diagnostics::warning(std::string_view what, std::string_view why) { emit(what, why); }

}  // namespace velmor
