// The report loop; see report.hpp.
#include "report/report.hpp"

#include <cstring>
#include <string>

#include "report/decimal.hpp"
#include "report/number_reader.hpp"
#include "report/percent.hpp"

namespace velmor {

namespace {

// Warnings about stored entries, laid out in one pass straight into the
// message line: "<file> line <n>: <problem>: <excerpt>". A file of a million
// bad entries makes a million of them; strings built piece by piece, then
// copied into the line, were most of each one's cost (callgrind; figures in
// bench/README.md). "<file> line " is made once.
class Warnings {
public:
    Warnings(Diagnostics& diag, std::string_view file_name) : diag_(diag), what_(file_name) {
        what_ += " line ";
    }

    // `problem` is one of the texts below, so its length is known here.
    template <std::size_t N>
    void operator()(const NumberRead& read, const char (&problem)[N], const Excerpt& excerpt) {
        const std::size_t most = what_.size() + max_count_text + 2 + (N - 1) + 2 + Excerpt::max_quoted;
        diag_.warning_in_place(most, [&](char* out) {
            std::memcpy(out, what_.data(), what_.size());
            out = format_count(out + what_.size(), read.line);
            copy_fixed<2>(out, ": ");
            copy_fixed<N - 1>(out + 2, problem);
            out += 2 + (N - 1);
            copy_fixed<2>(out, ": ");
            return excerpt.quote(out + 2);
        });
    }

private:
    Diagnostics& diag_;
    std::string what_;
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
            // Straight into the output's buffer where it has the room; the
            // line's only line feed is its last character.
            char line[max_report_line];
            char* const room = output.line_room(max_report_line);
            char* const start = room != nullptr ? room : line;
            const char* const end = format_report_line(start, read.value) - 1;
            if (room != nullptr) {
                output.end_line_in_place(end);
            } else {
                output.write_line({line, static_cast<std::size_t>(end - line)});
            }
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
