// Windows: whether two open files are one, from what Windows tells of each: the
// volume with the 128-bit file id (FileIdInfo, Windows 8 and later), the volume
// with the older 64-bit file index, and the final path
// (GetFinalPathNameByHandleW). Pure and portable, so that its table runs on
// every platform; the Win32 half of the number file asks the system and then
// asks here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmor {

// A file's id on its volume; an id of zeros is no id (the system gives one
// where the file system keeps none).
struct FileId {
    std::uint64_t volume = 0;
    std::array<unsigned char, 16> id{};

    bool operator==(const FileId&) const = default;
};

struct FileIdentity {
    std::optional<FileId> by_id;     // the 128-bit id
    std::optional<FileId> by_index;  // the 64-bit index
    // Empty when the system gives none.
    std::u16string final_path;
};

// Two ids of one kind decide, the 128-bit one first: on ReFS (Dev Drive) the
// 64-bit index is not unique. An id of one kind says nothing about an id of
// the other. Without a known id of the same kind on both sides, the final
// paths decide.
bool same_file(const FileIdentity& one, const FileIdentity& other);

// Whether the ids alone decide, so that the paths need not be asked.
bool ids_decide(const FileIdentity& one, const FileIdentity& other);

}  // namespace velmor
