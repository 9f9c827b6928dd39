// The narrow seam between the number file stream and the operating system's
// file calls. The stream owns all buffering and translation; an OsFile only
// moves bytes, so tests can substitute one that fails or takes short counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "io_types.hpp"

namespace velmor {

class OsFile {
public:
    OsFile() = default;
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;
    virtual ~OsFile() = default;

    // Opens `name` (relative to the working directory) for reading and
    // writing at byte 0, creating it when missing; an existing file keeps its
    // content until empty(). On failure nothing stays open.
    virtual std::optional<OsError> open(const char* name) = 0;

    // Whether the open file is the one `stream` reads or writes (the same
    // file also through a hard or symbolic link). False when the stream is
    // not a file, is closed or cannot be asked.
    virtual bool is_same_file_as(StandardStream stream) = 0;

    // Empties the open file in place (never removed and created anew), with
    // the position at byte 0.
    virtual std::optional<OsError> empty() = 0;

    // Makes the file end at byte `size`, to drop the start of a line whose
    // write failed. Nothing is written after it, so the position afterwards
    // does not matter.
    virtual std::optional<OsError> cut_back(std::uint64_t size) = 0;

    // One write call at the current position. It may take fewer bytes than
    // offered; the caller offers the rest again. Interrupted calls are retried
    // inside, so a failure here is final.
    virtual IoResult write(const unsigned char* data, std::size_t size) = 0;

    // One read call at the current position; a count of 0 is the end of data.
    virtual IoResult read(unsigned char* data, std::size_t size) = 0;

    // Moves the position to byte 0.
    virtual std::optional<OsError> seek_to_start() = 0;

    // Moves the position back by `count` bytes, to give back bytes that were
    // read ahead. Its outcome is not needed: a failure only means the bytes
    // are read a second time or not at all, both harmless at the end of data.
    virtual void give_back(std::size_t count) = 0;

    virtual std::optional<OsError> close() = 0;
};

// The real file of this platform. Its descriptor or handle is never one of
// the standard streams, even when those were closed at start.
std::unique_ptr<OsFile> make_system_file();

}  // namespace velmor
