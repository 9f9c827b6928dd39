// Text-mode output layer; see text_output.hpp.
#include "standard_streams/text_output.hpp"

#include <algorithm>
#include <cstring>

#include "standard_streams/standard_streams.hpp"

namespace velmor {

// Whole runs between line feeds are copied at once and CR LF is placed
// directly: translating byte by byte cost several times as many
// instructions per report line (callgrind, bench/micro TextOutput_Line;
// figures in bench/README.md).
void TextOutput::write(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && !failed_) {
        const auto* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const run_end = line_feed != nullptr ? line_feed : end;
        while (p < run_end) {
            if (len_ == capacity) {
                flush();
                if (failed_) {
                    return;
                }
            }
            const std::size_t n = std::min(capacity - len_, static_cast<std::size_t>(run_end - p));
            std::memcpy(pending_ + len_, p, n);
            len_ += n;
            p += n;
        }
        if (line_feed != nullptr) {
            if (len_ + 2 > capacity) {
                flush();
                if (failed_) {
                    return;
                }
            }
            pending_[len_++] = 0x0D;
            pending_[len_++] = 0x0A;
            ++p;
        }
    }
}

void TextOutput::write_line(std::string_view text) {
    if (failed_ || len_ + text.size() + 2 > capacity) {
        write(text);
        write("\n");
        return;
    }
    std::memcpy(pending_ + len_, text.data(), text.size());
    len_ += text.size();
    pending_[len_++] = 0x0D;
    pending_[len_++] = 0x0A;
}

void TextOutput::flush() {
    if (failed_ || len_ == 0) {
        len_ = 0;
        return;
    }
    const WriteAllResult result = write_all(sink_, pending_, len_);
    len_ = 0;
    if (result.stopped) {
        failed_ = true;
        error_.say(StreamFailure{"write", *result.stopped, std::nullopt}, name_of(StandardStream::output));
    }
}

}  // namespace velmor
