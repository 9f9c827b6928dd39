// The end of one key in the bytes of a terminal; see key_sequence.hpp.
#include "key_wait/key_sequence.hpp"

namespace velmor {

namespace {

constexpr unsigned char esc = 0x1B;

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool is_parameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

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
    Scanner(std::span<const unsigned char> bytes, bool quiet) : bytes_(bytes), quiet_(quiet) {}

    KeyScan key() const {
        if (bytes_.empty()) {
            return {};
        }
        if (bytes_[0] != esc) {
            return character(0, continuations_after(bytes_[0]) == 0 ? KeyFamily::plain : KeyFamily::character);
        }
        if (bytes_.size() == 1) {
            return ran_out(KeyFamily::escape);
        }
        switch (bytes_[1]) {
            case '[':
                return csi(2, KeyFamily::csi);
            case 'O':
                return ss3(2, KeyFamily::ss3);
            case esc:
                // Alt+Esc, or Alt with a whole sequence after its ESC.
                if (bytes_.size() == 2) {
                    return ran_out(KeyFamily::alt);
                }
                if (bytes_[2] == '[') {
                    return csi(3, KeyFamily::alt);
                }
                if (bytes_[2] == 'O') {
                    return ss3(3, KeyFamily::alt);
                }
                return done(2, KeyFamily::alt);
            default:
                return character(1, KeyFamily::alt);
        }
    }

private:
    static KeyScan done(std::size_t length, KeyFamily family) { return {true, length, family}; }

    // The bytes end inside a key that may go on.
    KeyScan ran_out(KeyFamily family) const {
        if (quiet_ || bytes_.size() >= longest_key) {
            return done(bytes_.size(), family);
        }
        return {false, 0, family};
    }

    // One byte, or a UTF-8 character, at `lead`.
    KeyScan character(std::size_t lead, KeyFamily family) const {
        const std::size_t needed = continuations_after(bytes_[lead]);
        const std::size_t end = lead + 1 + needed;
        for (std::size_t i = lead + 1; i < end; ++i) {
            if (i == bytes_.size()) {
                return ran_out(family);
            }
            if (!is_continuation(bytes_[i])) {
                return done(i, family);
            }
        }
        return done(end, family);
    }

    // The rest of a CSI sequence, from the byte after ESC [.
    KeyScan csi(std::size_t start, KeyFamily family) const {
        if (start == bytes_.size()) {
            return ran_out(KeyFamily::alt);  // Alt+[ when nothing follows
        }
        if (bytes_[start] == '[') {
            // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
            if (start + 1 == bytes_.size()) {
                return ran_out(family);
            }
            return done(is_final(bytes_[start + 1]) ? start + 2 : start + 1, family);
        }
        bool intermediates = false;
        for (std::size_t i = start; i < bytes_.size(); ++i) {
            if (i == longest_key) {
                return done(i, family);
            }
            const unsigned char byte = bytes_[i];
            if (is_parameter(byte) && !intermediates) {
                continue;
            }
            if (is_intermediate(byte)) {
                intermediates = true;
                continue;
            }
            if (is_final(byte)) {
                return done(i + 1, family);
            }
            return done(i, i == start ? KeyFamily::alt : family);
        }
        return ran_out(family);
    }

    // The byte after ESC O: F1-F4 and the keypad in application mode
    // (xterm sends ESC O and a space for the keypad's space).
    KeyScan ss3(std::size_t start, KeyFamily family) const {
        if (start == bytes_.size()) {
            return ran_out(KeyFamily::alt);  // Alt+O when nothing follows
        }
        const unsigned char byte = bytes_[start];
        if (byte >= 0x20 && byte <= 0x7E) {
            return done(start + 1, family);
        }
        return done(start, KeyFamily::alt);
    }

    std::span<const unsigned char> bytes_;
    bool quiet_;
};

}  // namespace

KeyScan scan_key(std::span<const unsigned char> bytes, bool quiet) { return Scanner(bytes, quiet).key(); }

}  // namespace velmor
