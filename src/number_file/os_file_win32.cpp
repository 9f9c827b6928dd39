// The number file over a Win32 file handle. OPEN_ALWAYS and then
// SetEndOfFile at byte 0 empty an existing file in place (never delete and
// create), so its attributes and links survive. The sharing mode holds the
// file for this run: other processes may read it while it is open (opening
// it with FILE_SHARE_WRITE, as they must beside a writer), but not write,
// delete or rename it, so a second run's open fails and that run is refused.
// The handle is not inheritable and is never a standard handle. The sync
// is FlushFileBuffers. No call moves the position back: the stream keeps
// what it read ahead in its own buffer (SetFilePointer without a high part
// could not go back from past 4 GiB).
//
// While the capture is guarded, the file registers a step with the console
// control handler (platform/win32_interrupt.hpp) and each write is a hold:
// the handler, which waits for the write in progress and lets no other
// begin, cuts a part line off the file before it ends the process. Ctrl+C,
// Ctrl+Break or closing the console between two pieces of a long entry
// leaves whole lines only. Ending the process from outside (TerminateProcess,
// the task manager, the end of the session) or a crash of the machine can
// still leave a part line.
//
// A file is the one a standard handle reads or writes when both are disk
// files with the same volume serial number and file id. Only disk files are
// asked: a pipe or a console has no such identity, and asking a synchronous
// pipe can wait behind another process's read of it. The 128-bit id
// (FileIdInfo, Windows 8 and later) comes first, as ReFS (Dev Drive) does
// not keep the 64-bit file index unique; the older call stands in where the
// system lacks it. An id of zeros, or none, is not known. Where no id of
// one kind is known for both (a share that gives no file id), the final
// paths decide (number_file/windows/file_identity.hpp), so that velmor < velmor.txt
// is refused there too rather than emptying what it is about to read; a
// second name of the file (a hard link) is not seen there.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "number_file/os_file.hpp"
#include "number_file/windows/file_identity.hpp"
#include "platform/win32_interrupt.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

using win32::last_error;

// What the interrupt's step cuts back. Written only while no step is
// registered.
HANDLE guarded_handle = INVALID_HANDLE_VALUE;
const std::atomic<std::uint64_t>* guarded_whole = nullptr;

[[nodiscard]] std::optional<OsError> end_file_at(HANDLE handle, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        return last_error();
    }
    return std::nullopt;
}

// The interrupt's step; no write is in progress while it runs. A line
// whose last write is done but not yet counted is whole: the file ends with
// its line feed, and only a line's last byte is one, so that line stays.
void cut_back_number_file() {
    const std::uint64_t whole = guarded_whole->load(std::memory_order_acquire);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(guarded_handle, &size) || static_cast<std::uint64_t>(size.QuadPart) <= whole) {
        return;
    }
    OVERLAPPED at{};
    const auto last_at = static_cast<std::uint64_t>(size.QuadPart) - 1;
    at.Offset = static_cast<DWORD>(last_at & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(last_at >> 32);
    unsigned char last = 0;
    DWORD got = 0;
    if (ReadFile(guarded_handle, &last, 1, &got, &at) && got == 1 && last == '\n') {
        return;
    }
    // The process ends after this step: a failure has nobody to hear it.
    static_cast<void>(end_file_at(guarded_handle, whole));
}

// The 128-bit file id, when the system and the file system give one.
std::optional<FileId> by_file_id(HANDLE handle) {
    FILE_ID_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        return std::nullopt;
    }
    FileId id;
    id.volume = info.VolumeSerialNumber;
    static_assert(sizeof info.FileId.Identifier == sizeof id.id);
    std::memcpy(id.id.data(), info.FileId.Identifier, id.id.size());
    return id;
}

// The 64-bit file index of the older call.
std::optional<FileId> by_file_index(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FileId id;
    id.volume = info.dwVolumeSerialNumber;
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    std::memcpy(id.id.data(), &index, sizeof index);
    return id;
}

// The normalized path with the volume's device name rather than a drive
// letter, so that no drive mapping of this session stands between the two
// names. Empty when the system gives none.
std::u16string final_path(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            // wchar_t is UTF-16 on Windows, the same code units as char16_t.
            return {reinterpret_cast<const char16_t*>(path.data()), length};
        }
        path.resize(length);
    }
}

// The ids; the final path is asked only where they do not decide.
FileIdentity ids_of(HANDLE handle) {
    FileIdentity identity;
    identity.by_id = by_file_id(handle);
    identity.by_index = by_file_index(handle);
    return identity;
}

bool is_disk_file(HANDLE handle) { return win32::usable(handle) && GetFileType(handle) == FILE_TYPE_DISK; }

class Win32File final : public OsFile {
public:
    ~Win32File() override {
        if (guarded_) {
            guard(nullptr);
        }
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }

    std::optional<OpenError> open(const char* name) override {
        const HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            return std::nullopt;
        }
        const OsError why = last_error();
        if (why.code != ERROR_SHARING_VIOLATION) {
            return OpenError{why};
        }
        // The writer may be the shell, with standard output or error sent to
        // this file (velmor > velmor.txt): then the refusal must name that
        // stream, not another run. A handle for the file's identity alone
        // conflicts with no sharing mode; it is only asked, and closed
        // again whatever the answer.
        const HANDLE query =
            CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (query == INVALID_HANDLE_VALUE) {
            return OpenError{why, OpenError::Kind::in_use};
        }
        handle_ = query;
        constexpr StandardStream streams[] = {StandardStream::input, StandardStream::output, StandardStream::error};
        const auto* const found = std::find_if(std::begin(streams), std::end(streams),
                                               [&](StandardStream stream) { return is_same_file_as(stream); });
        static_cast<void>(close());
        if (found != std::end(streams)) {
            return OpenError{why, OpenError::Kind::standard_stream, *found};
        }
        return OpenError{why, OpenError::Kind::in_use};
    }

    bool is_same_file_as(StandardStream stream) override {
        const HANDLE other = GetStdHandle(win32::std_handle_of(stream));
        if (!is_disk_file(other)) {
            return false;
        }
        // The file's own identity cannot change while it is open: asked once
        // for all three handles.
        if (!own_) {
            own_ = ids_of(handle_);
        }
        FileIdentity theirs = ids_of(other);
        if (!ids_decide(*own_, theirs)) {
            if (!own_path_asked_) {
                own_path_asked_ = true;
                own_->final_path = final_path(handle_);
            }
            theirs.final_path = final_path(other);
        }
        return same_file(*own_, theirs);
    }

    std::optional<OsError> empty() override { return cut_back(0); }

    std::optional<std::uint64_t> size() override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handle_, &size)) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    std::optional<OsError> sync() override {
        if (!FlushFileBuffers(handle_)) {
            return last_error();
        }
        return std::nullopt;
    }

    std::optional<OsError> cut_back(std::uint64_t size) override { return end_file_at(handle_, size); }

    void guard(const std::atomic<std::uint64_t>* whole_lines) override {
        if (whole_lines != nullptr && handle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        if (guarded_) {
            win32::on_interrupt(win32::InterruptSlot::number_file, nullptr);
            guarded_ = false;
        }
        if (whole_lines != nullptr) {
            guarded_handle = handle_;
            guarded_whole = whole_lines;
            win32::on_interrupt(win32::InterruptSlot::number_file, cut_back_number_file);
            guarded_ = true;
        }
    }

    IoResult write(const unsigned char* data, std::size_t size) override {
        if (!guarded_) {
            return win32::write_handle(handle_, data, size);
        }
        const win32::InterruptHold hold;
        return win32::write_handle(handle_, data, size);
    }

    IoResult read(unsigned char* data, std::size_t size) override { return win32::read_handle(handle_, data, size); }

    std::optional<OsError> seek_to_start() override {
        // With a high part given, the low part INVALID_SET_FILE_POINTER is
        // also a valid position; only the error code tells a failure.
        LONG high = 0;
        SetLastError(NO_ERROR);
        if (SetFilePointer(handle_, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
            return last_error();
        }
        return std::nullopt;
    }

    std::optional<OsError> close() override {
        if (guarded_) {
            guard(nullptr);
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        own_.reset();
        own_path_asked_ = false;
        if (!CloseHandle(handle)) {
            return last_error();
        }
        return std::nullopt;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::optional<FileIdentity> own_;
    bool own_path_asked_ = false;
    bool guarded_ = false;
};

}  // namespace

std::unique_ptr<OsFile> make_system_file() { return std::make_unique<Win32File>(); }

}  // namespace velmor
