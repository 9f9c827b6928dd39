// The end of one key in the bytes of a terminal; see key_sequence.hpp.
#include "key_wait/key_sequence.hpp"

namespace velmor {

namespace {

constexpr unsigned char esc = 0x1B;

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool is_parameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }

// The continuation bytes a UTF-8 lead byte calls for. Every other byte
// (ASCII, a stray continuation byte, C0, C1, F5-FF) is a key by itself:
// a terminal in another encoding still ends the wait with one byte.
std::size_t continuations_after(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

class Scanner {
public:
    explicit Scanner(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    bool complete() const {
        if (bytes_.empty()) {
            return false;
        }
        if (bytes_[0] != esc) {
            return character(0);
        }
        if (bytes_.size() == 1) {
            return ran_out();
        }
        switch (bytes_[1]) {
        case '[':
            return csi(2);
        case 'O':
            return ss3(2);
        case esc:
            // Alt+Esc, or Alt with a whole sequence after its ESC.
            if (bytes_.size() == 2) {
                return ran_out();
            }
            if (bytes_[2] == '[') {
                return csi(3);
            }
            if (bytes_[2] == 'O') {
                return ss3(3);
            }
            return true;
        default:
            return character(1);  // Alt+key
        }
    }

private:
    // The bytes end inside a key that may go on.
    bool ran_out() const { return bytes_.size() >= longest_key; }

    // One byte, or a UTF-8 character, at `lead`.
    bool character(std::size_t lead) const {
        const std::size_t end = lead + 1 + continuations_after(bytes_[lead]);
        for (std::size_t i = lead + 1; i < end; ++i) {
            if (i == bytes_.size()) {
                return ran_out();
            }
            if (!is_continuation(bytes_[i])) {
                return true;
            }
        }
        return true;
    }

    // The rest of a CSI sequence, from the byte after ESC [.
    bool csi(std::size_t start) const {
        if (start == bytes_.size()) {
            return ran_out();  // Alt+[ when nothing follows
        }
        if (bytes_[start] == '[') {
            // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
            return start + 1 < bytes_.size() || ran_out();
        }
        bool intermediates = false;
        for (std::size_t i = start; i < bytes_.size(); ++i) {
            if (i == longest_key) {
                return true;
            }
            const unsigned char byte = bytes_[i];
            if (is_parameter(byte) && !intermediates) {
                continue;
            }
            if (is_intermediate(byte)) {
                intermediates = true;
                continue;
            }
            // A final byte ends the sequence; any other byte cannot belong.
            return true;
        }
        return ran_out();
    }

    // The byte after ESC O: F1-F4 and the keypad in application mode
    // (xterm sends ESC O and a space for the keypad's space); any other
    // byte cannot belong, and ends Alt+O.
    bool ss3(std::size_t start) const { return start < bytes_.size() || ran_out(); }

    std::span<const unsigned char> bytes_;
};

}  // namespace

bool key_is_complete(std::span<const unsigned char> bytes) { return Scanner(bytes).complete(); }

}  // namespace velmor
