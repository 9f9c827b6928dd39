// The report loop; see report.hpp.
#include "report/report.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "report/decimal.hpp"
#include "report/number_reader.hpp"
#include "report/report_line.hpp"

namespace velmor {

namespace {

// Warnings about stored entries: "<file> line <n>" and "<problem>:
// <excerpt>", laid out one after the other in one block made once, with
// "<file> line " in front. A file of a million bad entries makes a million
// of them; strings built piece by piece were most of each one's cost
// (callgrind; figures in bench/README.md).
class Warnings {
public:
    Warnings(Diagnostics& diag, std::string_view file_name)
        : diag_(diag),
          prefix_(file_name.size() + line_.size()),
          text_(new char[prefix_ + max_count_text + most_problem + 2 + Excerpt::max_quoted]) {
        std::memcpy(text_.get(), file_name.data(), file_name.size());
        std::memcpy(text_.get() + file_name.size(), line_.data(), line_.size());
    }

    // For a read of not_a_number or out_of_range.
    void operator()(const NumberRead& read, const Excerpt& excerpt) {
        const std::string_view problem = read.kind == NumberRead::Kind::out_of_range ? out_of_range_ : not_a_number_;
        char* const what = text_.get();
        char* const why = format_count(what + prefix_, read.line);
        std::memcpy(why, problem.data(), problem.size());
        copy_fixed<2>(why + problem.size(), ": ");
        char* const end = excerpt.quote(why + problem.size() + 2);
        diag_.warning({what, static_cast<std::size_t>(why - what)}, {why, static_cast<std::size_t>(end - why)});
    }

private:
    static constexpr std::string_view line_ = " line ";
    static constexpr std::string_view not_a_number_ = "not a whole number";
    static constexpr std::string_view out_of_range_ = "out of range";
    static constexpr std::size_t most_problem = std::max(not_a_number_.size(), out_of_range_.size());

    Diagnostics& diag_;
    std::size_t prefix_;
    std::unique_ptr<char[]> text_;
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
            // The line's only line feed is its last character.
            const char* const end = format_report_line(line, read.value) - 1;
            output.write_line({line, static_cast<std::size_t>(end - line)});
            output.flush();
            break;
        }
        case NumberRead::Kind::not_a_number:
        case NumberRead::Kind::out_of_range:
            warn(read, reader.excerpt());
            break;
        }
    }
}

}  // namespace velmor
