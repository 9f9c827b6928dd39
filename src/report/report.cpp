// The report loop; see report.hpp.
#include "report/report.hpp"

#include <charconv>
#include <string>

#include "report/number_reader.hpp"
#include "report/percent.hpp"

namespace velmor {

namespace {

// Warnings about stored entries. The two texts are kept and reused, so
// that a file of a million bad entries does not cost a million allocations
// (measured: the allocations were a quarter of such a run's instructions);
// the "<file> line " in front is made once.
class Warnings {
public:
    Warnings(Diagnostics& diag, std::string_view file_name) : diag_(diag), what_(file_name) {
        what_ += " line ";
        prefix_ = what_.size();
    }

    void operator()(const NumberRead& read, std::string_view problem, const Excerpt& excerpt) {
        what_.resize(prefix_);
        char digits[24];
        what_.append(digits, std::to_chars(digits, digits + sizeof digits, read.line).ptr);
        why_.assign(problem);
        why_ += ": ";
        excerpt.append_quoted(why_);
        diag_.warning(what_, why_);
    }

private:
    Diagnostics& diag_;
    std::string what_;
    std::size_t prefix_;
    std::string why_;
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
            output.write({line, static_cast<std::size_t>(end - line)});
            output.flush();
            diag.report_failure(output, "standard output");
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
