// Taking an asset's folders away, for a deletion and an install over the asset: its own
// folder is set aside in the trash before the change is saved, a move recorded first (a
// failure then refuses the change with nothing moved), and takes its place among the
// asset's copies only after, by the folder steps saved with the change (folder_steps.h).
// Until the save, the start undoes the recorded move; after it, no record needs the folder,
// so pushing out older copies loses nothing still needed, and a start after a kill finishes
// the steps as the change would have.
#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/trash_policy.h"

namespace fs = std::filesystem;

fs::path AssetTable::RemovedInTrash(const AssetRecord& record) const {
    return UserData() / kTrash / (record.folder + kRemovedEnding);
}

bool AssetTable::SetAsideLocked(const AssetRecord& record, const std::string& operation,
                                const fs::path* staged, const fs::path& placed, FolderSteps& moves,
                                std::string& error) {
    const fs::path own = FolderOf(record, false);
    if (!PathExists(own)) {
        error = MissingFolderText(own);
        return false;
    }
    if (staged && PathExists(placed)) {
        error = "Cannot move the asset into \"local\": " + placed.string() + " is in the way.";
        return false;
    }
    const fs::path aside = RemovedInTrash(record);
    moves = {0, operation + " of " + std::string(record.kuid.ToTag().View()), {}};
    if (staged) {
        moves.steps.push_back(
            {FolderStepAction::kMadeBefore, UserDataPathOf(placed), "", operation + "-placed"});
    }
    moves.steps.push_back({FolderStepAction::kMovedBefore, UserDataPathOf(own),
                           UserDataPathOf(aside), operation + "-set-aside"});
    const std::string failure = "Cannot move the asset to the trash: ";
    std::string cause;
    // The edit copy its steps take once saved, too.
    if (!FoldersFreeLocked(moves, cause) ||
        !FoldersFreeLocked(TrashStepsLocked(record, operation), cause) ||
        !ClearLeftoverLocked(aside, aside.filename().string(), cause)) {
        error = failure + cause + ".";
        return false;
    }
    if (!staged) return MakeMovesLocked(moves, failure, error);
    if (!RecordChangeLocked(moves, cause)) {
        error = TableFailure(cause);
        return false;
    }
    if (!MoveFolder(*staged, placed, cause)) {
        AbandonChangeLocked(moves);
        error = "Cannot move the asset into \"local\": " + cause + ".";
        return false;
    }
    KillPoint(moves.steps.front().killStep);
    if (MoveRecordedLocked(moves, cause)) return true;
    AbandonChangeLocked(moves);
    error = failure + cause + ".";
    return false;
}

// Named after the KUID, whatever the folder was called, so each asset's copies form one
// family in the trash (daemon/folders/trash_policy.h). A step that fails leaves the folder set
// aside in the trash (or the edit copy where it was), a family of its own, and stays owed:
// the change is saved, nothing is lost.
FolderSteps AssetTable::TrashStepsLocked(const AssetRecord& record,
                                         const std::string& operation) const {
    const std::string name = AssetFolderName(record.kuid);
    FolderSteps steps{0, operation + " of " + std::string(record.kuid.ToTag().View()), {}};
    steps.steps.push_back({FolderStepAction::kToTrash,
                           UserDataPath(kTrash, record.folder + kRemovedEnding), name,
                           operation + "-trashed"});
    if (record.location.empty() || !record.editing) return steps;
    // An edit copy that is a link holds no edits of the asset's own: the link goes, and what
    // it names stays as it is.
    if (!EditLinkTarget(record).empty()) {
        steps.steps.push_back({FolderStepAction::kGiveUp, UserDataPath(kEditing, record.folder), "",
                               operation + "-edits-trashed"});
        return steps;
    }
    steps.steps.push_back({FolderStepAction::kToTrash, UserDataPath(kEditing, record.folder),
                           EditsTrashName(name), operation + "-edits-trashed"});
    return steps;
}

fs::path AssetTable::EditLinkTarget(const AssetRecord& record) const {
    const fs::path copy = UserData() / kEditing / record.folder;
    std::error_code failure;
    if (record.location.empty() || !record.editing ||
        !fs::is_symlink(fs::symlink_status(copy, failure)))
        return {};
    const fs::path target = fs::read_symlink(copy, failure);
    return failure ? copy : target;
}

std::string AssetTable::EditLinkNote(const AssetRecord& record) const {
    const fs::path target = EditLinkTarget(record);
    if (target.empty()) return {};
    return "The asset's edit copy " + (UserData() / kEditing / record.folder).string() +
           " was a link to " + target.string() +
           ", not a folder of its own: the link was removed, and what it names is left as it was.";
}

fs::path AssetTable::KeptEditsOf(const AssetRecord& record,
                                 const std::vector<FolderStepResult>& results) const {
    const size_t edits = record.location.empty() ? 0 : 1;
    return edits < results.size() && results[edits].done ? results[edits].where : fs::path();
}
