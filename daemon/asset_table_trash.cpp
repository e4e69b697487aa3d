// Taking an asset's folders away, for a deletion and an install over the asset: its own
// folder is set aside in the trash before the change is saved (a failure then refuses the
// change with nothing moved), and takes its place among the asset's copies only after.
// Until the save, the record names the folder and the start-up repair puts it back; after
// it, no record needs the folder, so pushing out older copies loses nothing still needed.
#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/kill_point.h"
#include "daemon/trash_policy.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

} // namespace

fs::path AssetTable::RemovedInTrash(const AssetRecord& record) const {
    return UserData() / kTrash / (record.folder + kRemovedEnding);
}

bool AssetTable::ClearLeftoverLocked(const fs::path& leftover, const std::string& trashName,
                                     std::string& error) {
    if (!Exists(leftover)) return true;
    fs::path kept;
    return KeepInTrash(leftover, UserData() / kTrash, trashName, kept, error);
}

bool AssetTable::SetAsideLocked(const AssetRecord& record, FolderUndo& undo, std::string& error) {
    const fs::path own = FolderOf(record, false);
    if (!Exists(own)) {
        error = MissingFolderText(own);
        return false;
    }
    const fs::path aside = RemovedInTrash(record);
    std::string cause;
    if (!ClearLeftoverLocked(aside, record.folder, cause) || !undo.Move(own, aside, cause)) {
        error = "Cannot move the asset to the trash: " + cause + ".";
        return false;
    }
    return true;
}

// A move that fails here leaves the folder set aside in the trash (or the edit copy where it
// was, which the next start keeps in the trash): the change is saved, nothing is lost.
fs::path AssetTable::TrashSetAsideLocked(const AssetRecord& record, const std::string& operation) {
    const fs::path trash = UserData() / kTrash;
    // Named after the KUID, whatever the folder was called, so each asset's copies form one
    // family in the trash (daemon/trash_policy.h).
    const std::string name = AssetFolderName(record.kuid);
    const fs::path aside = RemovedInTrash(record);
    fs::path kept;
    std::string error;
    const bool moved = MoveToTrash(aside, trash, name, kept, error);
    KillPoint(operation + "-trashed");
    if (record.location.empty()) return moved ? kept : aside;
    if (!record.editing) return {};
    const fs::path copy = UserData() / kEditing / record.folder;
    if (!Exists(copy)) return {};
    if (!MoveToTrash(copy, trash, EditsTrashName(name), kept, error)) return copy;
    KillPoint(operation + "-edits-trashed");
    return kept;
}
