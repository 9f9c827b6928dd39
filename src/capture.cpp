// Entry extraction and the capture loop; see capture.hpp.
#include "capture.hpp"

#include <algorithm>

#include "whitespace.hpp"

namespace velmor {

namespace {

constexpr auto not_whitespace = [](unsigned char byte) { return !whitespace_table[byte]; };

}  // namespace

bool extract_entry(TextInput& input, EntryBuffer& entry) {
    for (;;) {
        const auto bytes = input.available();
        if (bytes.empty()) {
            input.set_eof();
            input.set_fail();
            return false;
        }
        const auto start = std::find_if(bytes.begin(), bytes.end(), not_whitespace);
        input.consume(static_cast<std::size_t>(start - bytes.begin()));
        if (start != bytes.end()) {
            break;
        }
    }
    entry.clear();
    for (;;) {
        const auto bytes = input.available();
        if (bytes.empty()) {
            input.set_eof();
            // A read that failed after the entry's first bytes says nothing
            // of how it goes on: the 1 of a cut-off 1041 was never typed as
            // an entry. Only the end of input ends an entry.
            if (input.read_failed()) {
                input.set_fail();
                return false;
            }
            return true;
        }
        const unsigned char* const end = bytes.data() + bytes.size();
        const unsigned char* const stop = find_whitespace(bytes.data(), end);
        entry.append(bytes.data(), static_cast<std::size_t>(stop - bytes.data()));
        input.consume(static_cast<std::size_t>(stop - bytes.data()));
        if (stop != end) {
            // The separator stays in the input; the next extraction skips it.
            return true;
        }
    }
}

void capture(TextInput& input, NumberFile& file, EntryBuffer& entry, Diagnostics& diag,
             std::string_view file_name) {
    while (!input.eof()) {
        // An entry ended by the end of input is stored too: nothing typed is
        // lost, even without a final line end.
        if (!extract_entry(input, entry)) {
            continue;
        }
        file.store_entry_text(entry.view());
        file.end_line();
        diag.report_failure(file, file_name);
    }
}

}  // namespace velmor
