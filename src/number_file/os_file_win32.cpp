// The number file over a Win32 file handle. OPEN_ALWAYS and then
// SetEndOfFile at byte 0 empty an existing file in place (never delete and
// create), so its attributes and links survive. The sharing mode holds the
// file for this run: other processes may read it while it is open (opening
// it with FILE_SHARE_WRITE, as they must beside a writer), but not write,
// delete or rename it, so a second run's open fails and that run is refused.
//
// While the capture is guarded, each write takes the interrupt lock shared,
// and the console control handler, which takes it for good before it ends
// the process, cuts a part line off the file first: Ctrl+C, Ctrl+Break or
// closing the console between two pieces of a long entry leaves whole lines
// only. Ending the process from outside (TerminateProcess, the task
// manager) or a crash of the machine can still leave a part line.
// The handle is not inheritable and is never a standard handle. A file is
// the one a standard handle reads or writes when both have the same volume
// serial number and file index.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <optional>

#include "number_file/os_file.hpp"
#include "platform/win32_support.hpp"

namespace velmor {

namespace {

using win32::last_error;

// What the control handler cuts back; guarded by the interrupt lock.
HANDLE guarded_handle = INVALID_HANDLE_VALUE;
const std::atomic<std::uint64_t>* guarded_whole = nullptr;

std::optional<OsError> end_file_at(HANDLE handle, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        return last_error();
    }
    return std::nullopt;
}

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
        // conflicts with no sharing mode; it is only asked, never written,
        // since the driver refuses the run on the answer.
        const HANDLE query = CreateFileA(name, FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (query != INVALID_HANDLE_VALUE) {
            handle_ = query;
            constexpr StandardStream streams[] = {StandardStream::input, StandardStream::output,
                                                  StandardStream::error};
            if (std::any_of(std::begin(streams), std::end(streams),
                            [&](StandardStream stream) { return is_same_file_as(stream); })) {
                return std::nullopt;
            }
            close();
        }
        return OpenError{why, true};
    }

    bool is_same_file_as(StandardStream stream) override {
        // The file's own identity cannot change while it is open: asked once
        // for all three handles.
        if (!identity_) {
            BY_HANDLE_FILE_INFORMATION file{};
            if (!GetFileInformationByHandle(handle_, &file)) {
                return false;
            }
            identity_ = file;
        }
        // A console or a pipe has no file information; it is never the file.
        const HANDLE handle = GetStdHandle(win32::std_handle_of(stream));
        BY_HANDLE_FILE_INFORMATION other{};
        return win32::usable(handle) && GetFileInformationByHandle(handle, &other) &&
               identity_->dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
               identity_->nFileIndexHigh == other.nFileIndexHigh && identity_->nFileIndexLow == other.nFileIndexLow;
    }

    std::optional<OsError> empty() override { return cut_back(0); }

    std::optional<OsError> cut_back(std::uint64_t size) override { return end_file_at(handle_, size); }

    void guard(const std::atomic<std::uint64_t>* whole_lines) override {
        if (whole_lines != nullptr && handle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        AcquireSRWLockExclusive(&win32::interrupt_lock());
        guarded_handle = whole_lines != nullptr ? handle_ : INVALID_HANDLE_VALUE;
        guarded_whole = whole_lines;
        ReleaseSRWLockExclusive(&win32::interrupt_lock());
        guarded_ = whole_lines != nullptr;
    }

    IoResult write(const unsigned char* data, std::size_t size) override {
        if (!guarded_) {
            return win32::write_handle(handle_, data, size);
        }
        AcquireSRWLockShared(&win32::interrupt_lock());
        const IoResult result = win32::write_handle(handle_, data, size);
        ReleaseSRWLockShared(&win32::interrupt_lock());
        return result;
    }

    IoResult read(unsigned char* data, std::size_t size) override { return win32::read_handle(handle_, data, size); }

    std::optional<OsError> seek_to_start() override {
        // With a high part given, the low part INVALID_SET_FILE_POINTER is
        // also a valid position; only the error code tells a failure.
        LONG high = 0;
        SetLastError(NO_ERROR);
        if (SetFilePointer(handle_, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR) {
            return last_error();
        }
        return std::nullopt;
    }

    void give_back(std::size_t count) override {
        // Never more than one piece of the stream's input buffer.
        SetFilePointer(handle_, -static_cast<LONG>(count), nullptr, FILE_CURRENT);
    }

    std::optional<OsError> close() override {
        if (guarded_) {
            guard(nullptr);
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        identity_.reset();
        if (!CloseHandle(handle)) {
            return last_error();
        }
        return std::nullopt;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::optional<BY_HANDLE_FILE_INFORMATION> identity_;
    bool guarded_ = false;
};

}  // namespace

// The main thread writes nothing while this runs. A line whose last write
// is done but not yet counted is whole: the file ends with its line feed,
// and only a line's last byte is one, so that line stays.
void win32::cut_back_number_file() {
    if (guarded_whole == nullptr) {
        return;
    }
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
    end_file_at(guarded_handle, whole);
}

std::unique_ptr<OsFile> make_system_file() { return std::make_unique<Win32File>(); }

}  // namespace velmor
