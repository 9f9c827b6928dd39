// The report loop; see report.hpp.
#include "report/report.hpp"

#include <charconv>
#include <cstring>
#include <string>

#include "report/number_reader.hpp"
#include "report/percent.hpp"

namespace velmor {

namespace {

// Warnings about stored entries. The text in front is kept and reused, so
// that a file of a million bad entries does not cost a million allocations
// (measured with callgrind; the figures are in bench/README.md); its
// "<file> line " is made once.
class Warnings {
public:
    Warnings(Diagnostics& diag, std::string_view file_name) : diag_(diag), what_(file_name) {
        what_ += " line ";
        prefix_ = what_.size();
    }

    // `problem` is one of the texts below, so its length bounds the buffer.
    template <std::size_t N>
    void operator()(const NumberRead& read, const char (&problem)[N], const Excerpt& excerpt) {
        what_.resize(prefix_);
        char digits[24];
        what_.append(digits, std::to_chars(digits, digits + sizeof digits, read.line).ptr);
        // Laid out in one pass on the stack, the excerpt quoted in place:
        // appending piece by piece to a string cost a large part of each
        // warning (callgrind; figures in bench/README.md).
        char why[N - 1 + 2 + Excerpt::max_quoted];
        std::memcpy(why, problem, N - 1);
        why[N - 1] = ':';
        why[N] = ' ';
        const char* const end = excerpt.quote(why + N + 1);
        diag_.warning(what_, {why, static_cast<std::size_t>(end - why)});
    }

private:
    Diagnostics& diag_;
    std::string what_;
    std::size_t prefix_;
};

}  // namespace

void report(NumberFile& file, TextOutput& output, Diagnostics& diag, std::string_view file_name) {
    NumberReader reader(file);
    Warnings warn(diag, file_name);
    for (;;) {
        const NumberRead read = reader.next();
        switch (read.kind) {
        case NumberRead::Kind::end:
            return;
        case NumberRead::Kind::number: {
            char line[max_report_line];
            const char* end = format_report_line(line, read.value);
            // The line's only line feed is its last character.
            output.write_line({line, static_cast<std::size_t>(end - line - 1)});
            output.flush();
            diag.report_failure(output, name_of(StandardStream::output));
            break;
        }
        case NumberRead::Kind::not_a_number:
            warn(read, "not a whole number", reader.excerpt());
            break;
        case NumberRead::Kind::out_of_range:
            warn(read, "out of range", reader.excerpt());
            break;
        }
    }
}

}  // namespace velmor
