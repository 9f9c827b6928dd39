// The decision on two files' identities; see file_identity.hpp.
#include "number_file/windows/file_identity.hpp"

#include <algorithm>

namespace velmor {

namespace {

bool known(const std::optional<FileId>& id) {
    return id && std::any_of(id->id.begin(), id->id.end(), [](unsigned char byte) { return byte != 0; });
}

// Whether both sides know this kind of id, so that it decides.
bool both_known(const std::optional<FileId>& one, const std::optional<FileId>& other) {
    return known(one) && known(other);
}

}  // namespace

bool ids_decide(const FileIdentity& one, const FileIdentity& other) {
    return both_known(one.by_id, other.by_id) || both_known(one.by_index, other.by_index);
}

bool same_file(const FileIdentity& one, const FileIdentity& other) {
    // Both optionals hold an id here, so comparing them compares the ids.
    if (both_known(one.by_id, other.by_id)) {
        return one.by_id == other.by_id;
    }
    if (both_known(one.by_index, other.by_index)) {
        return one.by_index == other.by_index;
    }
    // Normalized paths, of the same form, come out in the file system's own
    // spelling on both sides: compared as they are, so that two names that
    // differ only in case in a case-sensitive folder stay two files.
    return !one.final_path.empty() && one.final_path == other.final_path;
}

}  // namespace velmor
