// Entry extraction and the capture loop; see capture.hpp.
#include "capture/capture.hpp"

#include <algorithm>
#include <span>

#include "text/whitespace.hpp"

namespace velmor {

namespace {

constexpr auto not_whitespace = [](unsigned char byte) { return !whitespace_table[byte]; };

}  // namespace

std::optional<std::string_view> extract_entry(TextInput& input, EntryBuffer& entry) {
    std::span<const unsigned char> bytes;
    for (;;) {
        bytes = input.available();
        if (bytes.empty()) {
            input.set_eof();
            return std::nullopt;
        }
        const auto start = std::find_if(bytes.begin(), bytes.end(), not_whitespace);
        input.consume(static_cast<std::size_t>(start - bytes.begin()));
        if (start != bytes.end()) {
            bytes = bytes.subspan(static_cast<std::size_t>(start - bytes.begin()));
            break;
        }
    }
    entry.clear();
    for (;;) {
        const unsigned char* const end = bytes.data() + bytes.size();
        const unsigned char* const stop = find_whitespace(bytes.data(), end);
        entry.append(bytes.data(), static_cast<std::size_t>(stop - bytes.data()));
        input.consume(static_cast<std::size_t>(stop - bytes.data()));
        if (stop != end) {
            // The separator stays in the input; the next extraction skips it.
            return entry.view();
        }
        bytes = input.available();
        if (bytes.empty()) {
            input.set_eof();
            // A read that failed after the entry's first bytes says nothing
            // of how it goes on: the 1 of a cut-off 1041 was never typed as
            // an entry. Only the end of input ends an entry.
            if (input.read_failed()) {
                return std::nullopt;
            }
            return entry.view();
        }
    }
}

void capture(TextInput& input, NumberFile& file, EntryBuffer& entry) {
    while (!input.eof()) {
        // An entry ended by the end of input is stored too: nothing typed is
        // lost, even without a final line end.
        const std::optional<std::string_view> text = extract_entry(input, entry);
        if (!text) {
            continue;
        }
        // An entry never holds a line feed: it ends at the first whitespace.
        file.store_line(*text);
    }
}

}  // namespace velmor
