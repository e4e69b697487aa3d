// Folder names and trash moves of the asset table.
#include "daemon/asset_table_names.h"

#include "daemon/file_system.h"
#include "daemon/folder_move.h"
#include "daemon/trash_policy.h"

namespace fs = std::filesystem;

namespace {

// The first free copy name of name in the trash; empty when every one is taken.
fs::path FreeTrashFolder(const fs::path& trash, const std::string& name) {
    // Tries copy numbers 1 through kMaxTrashCopies in order and returns the first path that does
    // not exist yet, so an earlier copy is never overwritten.
    for (int n = 1; n <= kMaxTrashCopies; ++n) {
        const fs::path candidate = TrashCopyPath(trash, name, n);
        if (!PathExists(candidate)) return candidate;
    }
    // An empty path tells KeepInTrash that every copy number is taken.
    return {};
}

} // namespace

const char* PlaceFolder(SetAsidePlace place) {
    switch (place) {
    case SetAsidePlace::kLocal:
        return kLocal;
    case SetAsidePlace::kEditing:
        return kEditing;
    case SetAsidePlace::kTrash:
        return kTrash;
    case SetAsidePlace::kAnywhere:
        break;
    }
    // kAnywhere names no single folder, so it gets nullptr, and callers must check for it before
    // using the result.
    return nullptr;
}

// Rejects an empty name, "." and "..", and any slash, backslash or NUL, so a name that passes can
// only reach one entry directly inside its parent.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// The three KUID numbers joined with underscores: user 12, content 1 and version 0 give
// "kuid_12_1_0".
std::string AssetFolderName(const KUID& kuid) {
    return "kuid_" + std::to_string(kuid.userId) + "_" + std::to_string(kuid.contentId) + "_" +
           std::to_string(kuid.version);
}

bool KeepInTrash(const fs::path& folder, const fs::path& trash, const std::string& name,
                 fs::path& kept, std::string& error) {
    kept = FreeTrashFolder(trash, name);
    // With no free copy name, nothing is moved and the cause goes to error.
    if (kept.empty()) {
        error = "the trash holds too many folders named " + name;
        return false;
    }
    return MoveFolder(folder, kept, error);
}

bool MoveToTrash(const fs::path& folder, const fs::path& trash, const std::string& name,
                 fs::path& kept, std::string& error) {
    // A failed move returns before any pruning, so nothing in the trash is deleted.
    if (!KeepInTrash(folder, trash, name, kept, error)) return false;
    // kept takes whatever path KeepOnlyLatestInTrash returns, not necessarily the move's target.
    kept = KeepOnlyLatestInTrash(trash, name, kept);
    return true;
}

fs::path WithEnding(fs::path path, const char* ending) {
    // operator+= appends to the last component with no separator: "a/b" with ".old" gives
    // "a/b.old".
    path += ending;
    return path;
}

std::string WithoutEnding(const std::string& name, const char* ending) {
    const std::string_view end(ending);
    // A name that is no longer than the ending, or does not end with it, comes back unchanged, so
    // the result is never empty: "x.tmp" gives "x", but ".tmp" stays ".tmp".
    if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return name;
    return name.substr(0, name.size() - end.size());
}

std::string EditsTrashName(const std::string& folderName) {
    return folderName + "-edited";
}

std::string TableFailure(const std::string& cause) {
    return "Cannot save the asset table: " + cause + ".";
}

std::string MissingFolderText(const fs::path& folder) {
    return "The asset's folder " + folder.string() + " is missing: repairdatabase mends the asset.";
}
