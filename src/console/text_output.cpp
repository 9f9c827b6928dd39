// Text-mode output layer; see text_output.hpp.
#include "console/text_output.hpp"

namespace velmor {

void TextOutput::write(std::string_view text) {
    for (const char c : text) {
        if (failed_) {
            return;
        }
        // Room for two bytes, as a line feed becomes CR LF: with one byte left, the buffer is
        // flushed first.
        if (len_ + 2 > capacity) {
            flush();
        }
        if (c == '\n') {
            pending_[len_++] = 0x0D;
        }
        pending_[len_++] = static_cast<unsigned char>(c);
    }
}

void TextOutput::flush() {
    if (failed_ || len_ == 0) {
        len_ = 0;
        return;
    }
    const IoResult result = write_all(sink_, pending_, len_);
    // Emptied even when the write failed, so that no later flush sends these bytes again.
    len_ = 0;
    if (result.failed) {
        failed_ = true;
        error_.keep(result.error);
    }
}

}  // namespace velmor
