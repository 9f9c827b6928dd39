// Fuzz target: the number file stream's read-back on arbitrary file bytes,
// with an arbitrary buffer size and arbitrary sizes for the pieces that each
// read of the fake file delivers. The characters delivered must equal the
// one-pass reference translation (CR LF to LF, the first 0x1A ends the data)
// wherever the pieces end; the end of data must stay the end when asked
// again; and a rewind must deliver the same characters a second time.
//
// Input layout: byte 0 is the buffer size less one (1 to 256); byte 1, taken
// modulo 8, is the number k of piece sizes that follow, each a byte giving a
// piece of 1 to 256 bytes, used in turn for every read call (k = 0: pieces as
// large as asked for); the rest is the content of the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fake_file.hpp"
#include "invariant.hpp"
#include "number_file/number_file.hpp"
#include "reference.hpp"

namespace {

std::string read_all(velmor::NumberFile& file) {
    std::string chars;
    for (auto block = file.available(); !block.empty(); block = file.available()) {
        chars += static_cast<char>(block.front());
        file.consume(1);
    }
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmor;
    std::size_t at = 0;
    const std::size_t buffer_size = at < size ? std::size_t{data[at++]} + 1 : NumberFile::default_buffer_size;
    const std::size_t count = at < size ? data[at++] % 8 : 0;
    std::vector<std::size_t> pieces;
    while (pieces.size() < count && at < size) {
        pieces.push_back(std::size_t{data[at++]} + 1);
    }
    const std::string content(reinterpret_cast<const char*>(data) + at, size - at);

    auto state = std::make_shared<fakes::FakeFileState>();
    if (!pieces.empty()) {
        state->read_plan = [pieces](int call, std::size_t) {
            return pieces[static_cast<std::size_t>(call - 1) % pieces.size()];
        };
    }
    fakes::RecordingReporter said;
    NumberFile file(fakes::make_fake_file(state), said, buffer_size);
    // As if another writer had left these bytes: a stream that did not empty
    // the file reads it to its end.
    state->bytes = content;
    file.open_unemptied("velmor.txt");
    file.rewind();

    const std::string expected = reference::translate_read_back(content);
    fuzzing::require_equal(expected, read_all(file), "characters read back");
    fuzzing::require(file.available().empty(), "the end of data stays the end");

    file.rewind();
    fuzzing::require_equal(expected, read_all(file), "characters read back after a rewind");

    fuzzing::require(!file.failed(), "reading fails nothing");
    fuzzing::require(said.count() == 0, "reading a sound file fails nowhere");
    file.close();
    fuzzing::require(!file.failed(), "the close succeeds");
    return 0;
}
