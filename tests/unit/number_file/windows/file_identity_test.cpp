// When two open files are one on Windows: by the 128-bit id, else by the
// 64-bit index, never by one of each, and an id of zeros is no id. Where
// neither kind is known on both sides (a share that gives no file id), by
// the final paths.
#include "number_file/windows/file_identity.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace velmor {
namespace {

FileId id(std::uint64_t volume, unsigned char first) {
    FileId made;
    made.volume = volume;
    made.id[0] = first;
    return made;
}

const FileId zeros = id(7, 0);

TEST(FileIdentity, Table) {
    const std::u16string file = u"\\Device\\Mup\\server\\share\\velmor.txt";
    const std::u16string other_file = u"\\Device\\Mup\\server\\share\\in.txt";
    const struct {
        const char* what;
        FileIdentity one;
        FileIdentity other;
        bool same;
    } cases[] = {
        {"the same 128-bit id", {id(7, 1), id(7, 9), file}, {id(7, 1), id(7, 8), other_file}, true},
        {"another 128-bit id", {id(7, 1), id(7, 9), file}, {id(7, 2), id(7, 9), file}, false},
        {"the same id on another volume", {id(7, 1), std::nullopt, file}, {id(8, 1), std::nullopt, file}, false},
        {"the same 64-bit index", {std::nullopt, id(7, 9), u""}, {std::nullopt, id(7, 9), u""}, true},
        {"another 64-bit index", {std::nullopt, id(7, 9), file}, {std::nullopt, id(7, 8), file}, false},
        {"one kind on each side", {id(7, 1), std::nullopt, u""}, {std::nullopt, id(7, 1), u""}, false},
        {"an id of zeros is none", {zeros, std::nullopt, u""}, {zeros, std::nullopt, u""}, false},
        {"no id, the same final path", {zeros, zeros, file}, {std::nullopt, std::nullopt, file}, true},
        {"no id, another final path", {zeros, zeros, file}, {zeros, zeros, other_file}, false},
        {"no id, no path", {std::nullopt, std::nullopt, u""}, {std::nullopt, std::nullopt, u""}, false},
        {"no id, one path", {std::nullopt, std::nullopt, file}, {std::nullopt, std::nullopt, u""}, false},
        {"an id on one side only, the same path",
         {id(7, 1), std::nullopt, file},
         {std::nullopt, std::nullopt, file},
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_file(c.one, c.other), c.same) << c.what;
        EXPECT_EQ(same_file(c.other, c.one), c.same) << c.what << ", the other way round";
    }
}

}  // namespace
}  // namespace velmor
