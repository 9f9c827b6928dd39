// The report loop; see report.hpp.
#include "report/report.hpp"

#include <string>

#include "report/number_reader.hpp"
#include "report/percent.hpp"

namespace velmor {

namespace {

void warn(Diagnostics& diag, std::string_view file_name, const NumberRead& read, std::string_view problem,
          const Excerpt& excerpt) {
    std::string what(file_name);
    what += " line ";
    what += std::to_string(read.line);
    std::string why(problem);
    why += ": ";
    why += excerpt.quoted();
    diag.warning(what, why);
}

}  // namespace

void report(NumberFile& file, TextOutput& output, Diagnostics& diag, std::string_view file_name) {
    NumberReader reader(file);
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
            if (auto error = output.take_error()) {
                diag.error("standard output", *error);
            }
            break;
        }
        case NumberRead::Kind::not_a_number:
            warn(diag, file_name, read, "not a whole number", reader.excerpt());
            break;
        case NumberRead::Kind::out_of_range:
            warn(diag, file_name, read, "out of range", reader.excerpt());
            break;
        }
    }
}

}  // namespace velmor
