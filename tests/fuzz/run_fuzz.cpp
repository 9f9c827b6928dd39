// Fuzz target: a whole run of the program (capture, number file, report) on
// arbitrary standard input, through the driver with in-memory streams, a fake
// number file and a console that only counts key waits. Nothing touches the
// disk. Checked against the reference computations:
// - the number file holds exactly the input's entries, each followed by
//   CR LF, after input translation (an entry cut off by the end of input
//   included);
// - standard output holds one "%d  %.6g" line per whole number read;
// - standard error holds a warning exactly for each text that is not a whole
//   number or is out of range, and nothing else;
// - the run ends with status 0 after one key wait.
//
// Input layout: the first byte chooses how bytes arrive (low four bits: the
// most one read of standard input delivers; high four bits: the most one
// read of the number file delivers; see piece_sizes); the rest is standard
// input. An empty input is an empty standard input.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "counting_console.hpp"
#include "driver.hpp"
#include "fake_file.hpp"
#include "invariant.hpp"
#include "reference.hpp"

namespace {

constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// Small sizes put CRs and entry ends at every piece boundary; the sizes
// around 4096 meet the standard input block and the number file buffer.
constexpr std::size_t piece_sizes[16] = {unbounded, 1, 2, 3, 4, 5, 7, 8, 13, 64, 511, 4095, 4096, 4097, 8191, 65536};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmor;
    const unsigned char layout = size > 0 ? data[0] : 0;
    const std::string input = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";

    auto state = std::make_shared<fakes::FakeFileState>();
    state->max_read = piece_sizes[layout >> 4];
    fakes::StringSource in(input, piece_sizes[layout & 0x0F]);
    fakes::StringSink out;
    fakes::StringSink err;
    fakes::CountingConsole console;
    const int status = run({in, out, err, fakes::make_fake_file(state), console});

    const auto entries = reference::split_entries(reference::translate_input(input));
    const auto expected = reference::report(entries, number_file_name);
    fuzzing::require_equal(reference::file_bytes(entries), state->bytes, "number file bytes");
    fuzzing::require_equal(expected.out, out.bytes, "standard output");
    fuzzing::require_equal(expected.warnings, err.bytes, "standard error");
    fuzzing::require(status == exit_ok, "exit status 0");
    fuzzing::require(console.waits == 1, "one key wait");
    fuzzing::require(!state->open, "the number file is closed at the end");
    return 0;
}
