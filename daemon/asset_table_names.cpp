// Folder names and trash moves of the asset table.
#include "daemon/asset_table_names.h"

#include "daemon/folder_move.h"
#include "daemon/trash_policy.h"

namespace fs = std::filesystem;

namespace {

// The first free copy name of name in the trash; empty when every one is taken.
fs::path FreeTrashFolder(const fs::path& trash, const std::string& name) {
    for (int n = 1; n <= kMaxTrashCopies; ++n) {
        const fs::path candidate = TrashCopyPath(trash, name, n);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
    return {};
}

} // namespace

std::string AssetFolderName(const KUID& kuid) {
    return "kuid_" + std::to_string(kuid.userId) + "_" + std::to_string(kuid.contentId) + "_" +
           std::to_string(kuid.version);
}

bool MoveToTrash(const fs::path& folder, const fs::path& trash, const std::string& name,
                 fs::path& kept, std::string& error) {
    kept = FreeTrashFolder(trash, name);
    if (kept.empty()) {
        error = "the trash holds too many folders named " + name;
        return false;
    }
    if (!MoveFolder(folder, kept, error)) return false;
    KeepOnlyLatestInTrash(trash, name, kept);
    return true;
}

std::string EditsTrashName(const std::string& folderName) { return folderName + "-edited"; }

std::string TableFailure(const std::string& cause) {
    return "Cannot save the asset table: " + cause + ".";
}
