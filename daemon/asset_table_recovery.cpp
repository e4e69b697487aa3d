// Start-up repair of "editing" after a kill. Nothing there is deleted: a folder no open
// record names may still hold a user's work, so it is kept in the trash among the edits.
#include <set>

#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/folder_move.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRevertingEnding = ".reverting";

bool Exists(const fs::path& path) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

} // namespace

std::vector<std::string> AssetTable::RecoverEditingFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> moved;
    const fs::path editing = UserData() / kEditing;
    std::set<std::string> named;
    for (const AssetRecord& record : records_) {
        if (!record.editing) continue;
        named.insert(record.folder);
        const fs::path copy = editing / record.folder;
        fs::path aside = copy;
        aside += kRevertingEnding;
        std::string error;
        if (!Exists(copy) && Exists(aside) && MoveFolder(aside, copy, error)) {
            moved.push_back(aside.string() + " restored as " + copy.string());
        }
    }
    std::vector<fs::path> unnamed;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(editing, failure)) {
        if (!named.count(entry.path().filename().string())) unnamed.push_back(entry.path());
    }
    for (const fs::path& folder : unnamed) {
        fs::path kept;
        std::string error;
        const std::string name = EditsTrashName(folder.filename().string());
        if (MoveToTrash(folder, UserData() / kTrash, name, kept, error)) {
            moved.push_back(folder.string() + " open for editing by no asset, moved to " +
                            kept.string());
        } else {
            moved.push_back(folder.string() + " open for editing by no asset, left: " + error);
        }
    }
    return moved;
}
