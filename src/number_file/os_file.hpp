// The narrow seam between the number file stream and the operating system's
// file calls. The stream owns all buffering and translation; an OsFile only
// moves bytes, so tests can substitute one that fails or takes short counts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "io/io_types.hpp"

namespace velmor {

// Why open() left the file closed.
struct OpenError {
    enum class Kind {
        failed,  // the system's reason is `why`
        // Another run or program holds the file; `why` carries the
        // system's code for it.
        in_use,
        // A standard stream of this process is the file, and holds it so
        // that this open is refused (Windows: the shell's redirection to
        // the file, whose sharing mode refuses a second writer); `stream`
        // is the first such stream. The file is untouched and nothing is
        // open: the caller refuses the run in its own words.
        standard_stream,
    };
    OsError why;
    Kind kind = Kind::failed;
    StandardStream stream = StandardStream::input;
};

// What another program did to the open file, as one look at it tells.
enum class FileChange {
    none,
    removed,    // its name names nothing now
    replaced,   // its name names another file (one renamed over it)
    truncated,  // it holds fewer bytes than this run stored
    appended,   // it holds more
    // Bytes this run stored are not the ones read from it (another
    // program wrote over them, or emptied the file and filled it anew).
    overwritten,
};

// When the file's content or its attributes last changed, as the system
// keeps it; only compared, never interpreted. A write by another program
// moves at least one of them, unless it comes within one tick of the
// system's clock of the last write before.
struct FileTimes {
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    bool operator==(const FileTimes&) const = default;
};

class OsFile {
public:
    OsFile() = default;
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;
    virtual ~OsFile() = default;

    // Opens `name` (relative to the working directory) for reading and
    // writing at byte 0, creating it when missing; an existing file keeps its
    // content until empty(). The file is held for this run until close():
    // while it is, another run's open fails with in_use, and its content
    // stays untouched. On failure nothing stays open. A platform whose
    // open cannot tell a standard stream holding the file from another
    // run says which stream it is (standard_stream); elsewhere the open
    // succeeds and is_same_file_as() tells.
    [[nodiscard]] virtual std::optional<OpenError> open(const char* name) = 0;

    // Whether the open file is the one `stream` reads or writes (the same
    // file also through a hard or symbolic link). False when the stream is
    // not a file, is closed or cannot be asked.
    virtual bool is_same_file_as(StandardStream stream) = 0;

    // Whether the open file is still as this run left it: the name it was
    // opened by still names it, and it holds `size` bytes; `times` is set to
    // the file's times of that same look. One look, not a watch: a change
    // undone before it, or one that keeps both the name and the size (bytes
    // overwritten in place), is not seen here (the stream compares the bytes
    // themselves). This default sees nothing and leaves `times` as it is; it
    // is for a platform whose open keeps every other program from writing,
    // renaming or removing the file (Windows' sharing mode).
    virtual FileChange changed_since_stored(std::uint64_t size, FileTimes& times) {
        static_cast<void>(size);
        static_cast<void>(times);
        return FileChange::none;
    }

    // Empties the open file in place (never removed and created anew), with
    // the position at byte 0.
    [[nodiscard]] virtual std::optional<OsError> empty() = 0;

    // How many bytes the open file holds; nothing when it cannot be asked.
    // A file system may report success for an emptying that it ignored.
    virtual std::optional<std::uint64_t> size() = 0;

    // Hands everything written so far to the storage device and waits until
    // it is there (the file's data and what is needed to read it back, not
    // every attribute). A failure here means written bytes may never reach
    // the disk: a failed write.
    [[nodiscard]] virtual std::optional<OsError> sync() = 0;

    // Makes the file end at byte `size`, to drop the start of a line whose
    // write failed. Nothing is written after it, so the position afterwards
    // does not matter.
    [[nodiscard]] virtual std::optional<OsError> cut_back(std::uint64_t size) = 0;

    // From this call until guard(nullptr) or close() (the whole capture),
    // an interrupt that ends the process (an ending signal on POSIX, a
    // console interrupt on Windows) first cuts the file back to
    // *whole_lines, the end of its last whole line, unless the file already
    // ends with a line end; the process then ends as it would have. The
    // caller keeps *whole_lines up to date and writes no line feed but a
    // line's last; the interrupt only reads it, at any moment, from any
    // thread. Either call only registers or removes a step with the
    // interrupt's handler, which is in place for the whole run: no system
    // call.
    virtual void guard(const std::atomic<std::uint64_t>* whole_lines) = 0;

    // One write call, at the file's end where the platform can make every
    // write go there (so that another program's bytes added meanwhile
    // show in the size instead of being overwritten), else at the current
    // position, which is the end all the same. It may take fewer bytes than
    // offered; the caller offers the rest again. Interrupted calls are retried
    // inside, so a failure here is final.
    virtual IoResult write(const unsigned char* data, std::size_t size) = 0;

    // One read call at the current position; a count of 0 is the end of data.
    virtual IoResult read(unsigned char* data, std::size_t size) = 0;

    // Moves the position to byte 0.
    [[nodiscard]] virtual std::optional<OsError> seek_to_start() = 0;

    [[nodiscard]] virtual std::optional<OsError> close() = 0;
};

// The real file of this platform. Its descriptor or handle is never one of
// the standard streams, even when those were closed at start.
std::unique_ptr<OsFile> make_system_file();

}  // namespace velmor
