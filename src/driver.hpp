// The program driver: the whole control flow of a run, and the only place
// that decides the exit status.
#pragma once

#include <memory>
#include <string_view>

#include "key_wait/console.hpp"
#include "standard_streams/standard_streams.hpp"
#include "number_file/os_file.hpp"

namespace velmor {

inline constexpr char number_file_name[] = "velmor.txt";

inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;  // a file or stream failed; see standard error
inline constexpr int exit_abnormal = 3;  // memory ran out

// Everything a run touches outside the process, so that a run can be driven
// by fakes as well as by the real platform.
struct Environment {
    ByteSource& input;
    ByteSink& output;
    ByteSink& error;
    std::unique_ptr<OsFile> file;
    Console& console;
};

// Opens the number file, captures, rewinds, reports, closes, waits for a key
// and returns the exit status. No report after a failed store.
int run(Environment env);

// Answers a command line that asks for help or the version: `text` on
// standard output, and nothing else touched (no number file, no key wait).
// Status 1, with the message, when standard output cannot be written.
int answer(std::string_view text, ByteSink& output, ByteSink& error);

}  // namespace velmor
