// Taking an asset's folders away, for a deletion and an install over the asset: its own
// folder is set aside in the trash before the change is saved (a failure then refuses the
// change with nothing moved), and takes its place among the asset's copies only after, by
// the folder steps saved with the change (folder_steps.h). Until the save, the record names
// the folder and the start-up repair puts it back; after it, no record needs the folder, so
// pushing out older copies loses nothing still needed, and a start after a kill finishes
// the steps as the change would have.
#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"

namespace fs = std::filesystem;

fs::path AssetTable::RemovedInTrash(const AssetRecord& record) const {
    return UserData() / kTrash / (record.folder + kRemovedEnding);
}

bool AssetTable::ClearLeftoverLocked(const fs::path& leftover, const std::string& trashName,
                                     std::string& error) {
    if (!PathExists(leftover)) return true;
    fs::path kept;
    return KeepInTrash(leftover, UserData() / kTrash, trashName, kept, error);
}

bool AssetTable::SetAsideLocked(const AssetRecord& record, FolderUndo& undo, std::string& error) {
    const fs::path own = FolderOf(record, false);
    if (!PathExists(own)) {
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

// Named after the KUID, whatever the folder was called, so each asset's copies form one
// family in the trash (daemon/trash_policy.h). A step that fails leaves the folder set
// aside in the trash (or the edit copy where it was), which the next start keeps in the
// trash: the change is saved, nothing is lost.
FolderSteps AssetTable::TrashStepsLocked(const AssetRecord& record,
                                         const std::string& operation) const {
    const std::string name = AssetFolderName(record.kuid);
    FolderSteps steps{operation + " of " + std::string(record.kuid.ToTag().View()), {}};
    steps.steps.push_back({FolderStepAction::kToTrash,
                           UserDataPath(kTrash, record.folder + kRemovedEnding), name,
                           operation + "-trashed"});
    if (record.location.empty() || !record.editing) return steps;
    steps.steps.push_back({FolderStepAction::kToTrash, UserDataPath(kEditing, record.folder),
                           EditsTrashName(name), operation + "-edits-trashed"});
    return steps;
}

fs::path AssetTable::KeptEditsOf(const AssetRecord& record,
                                 const std::vector<FolderStepResult>& results) const {
    const size_t edits = record.location.empty() ? 0 : 1;
    return edits < results.size() ? results[edits].where : fs::path();
}
