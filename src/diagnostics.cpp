// The diagnostics sink; see diagnostics.hpp.
#include "diagnostics.hpp"

#include <string>

namespace velmor {

namespace {

std::string_view words(NumberFile::Step step) {
    switch (step) {
    case NumberFile::Step::open:
        return "open";
    case NumberFile::Step::empty:
        return "empty";
    case NumberFile::Step::write:
        return "write";
    case NumberFile::Step::read_back:
        return "read back";
    case NumberFile::Step::rewind:
        return "rewind";
    case NumberFile::Step::close:
        return "close";
    }
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when a new Step lacks its case.
    return "use";
}

std::string cannot(std::string_view step, std::string_view what) {
    std::string text("cannot ");
    text += step;
    text += ' ';
    text += what;
    return text;
}

}  // namespace

void Diagnostics::emit(std::string_view what, std::string_view why) {
    // Assigning drops the previous message, so line_ holds one message at a time.
    line_.assign("velmor: ");
    line_ += what;
    line_ += ": ";
    line_ += why;
    line_ += '\n';
    // Nothing more can be done when standard error itself fails.
    write_all(sink_, reinterpret_cast<const unsigned char*>(line_.data()), line_.size());
}

void Diagnostics::error(std::string_view step, std::string_view what, OsError why) {
    failed_ = true;
    emit(cannot(step, what), describe(why));
}

void Diagnostics::report_failure(NumberFile& file, std::string_view file_name) {
    // Without a failure to hand out, nothing is printed and failed_ keeps its value.
    const auto failure = file.take_error();
    if (!failure) {
        return;
    }
    // Set here because this path calls emit() directly: the reason may grow below, which error()
    // with its single OsError cannot express.
    failed_ = true;
    std::string why = describe(failure->why);
    if (failure->cut_back) {
        // The file may now end in part of a line; the user must know.
        why += "; cannot cut it back to its last whole line: ";
        why += describe(*failure->cut_back);
    }
    emit(cannot(words(failure->step), file_name), why);
}

void Diagnostics::report_failure(TextOutput& output, std::string_view stream_name) {
    // The OsError argument selects the three-argument error(), which also sets failed_.
    if (const auto why = output.take_error()) {
        error("write", stream_name, *why);
    }
}

void Diagnostics::error(std::string_view what, std::string_view why) {
    failed_ = true;
    emit(what, why);
}

// Leaves failed_ alone, so warnings by themselves keep failed() false.
void Diagnostics::warning(std::string_view what, std::string_view why) { emit(what, why); }

}  // namespace velmor
