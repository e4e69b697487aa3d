// The folder work of editing, committing, reverting and deleting. Folder work uses error
// codes, never exceptions: a failed copy or move, or a table that cannot be saved, leaves
// folders and record as they were and answers false with the cause. Edits are never thrown
// away: an edit copy that a deletion or a replacing install would drop goes to the trash.
#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/commit_config.h"
#include "daemon/folder_move.h"
#include "daemon/kill_point.h"
#include "daemon/trash_policy.h"

namespace fs = std::filesystem;

namespace {

// Answers false with the cause in why, when the caller asked for it.
bool Refuse(std::string* why, const std::string& cause) {
    if (why) *why = cause;
    return false;
}

} // namespace

bool AssetTable::OpenForEdit(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (record->editing) return true;
    // A folder left in "editing" by an earlier run that no record owns is kept in the trash.
    const fs::path copy = UserData() / kEditing / record->folder;
    std::error_code failure;
    std::string error;
    fs::path kept;
    if (fs::exists(fs::symlink_status(copy, failure)) &&
        !MoveToTrash(copy, UserData() / kTrash, EditsTrashName(record->folder), kept, error)) {
        return Refuse(why, "Cannot open the asset for editing: " + error + ".");
    }
    // The copy is made beside its place and renamed into it when whole, so a kill while it
    // is made leaves no folder the next start would keep among the edits as the newest.
    const fs::path partial = WithEnding(copy, kMovingEnding);
    if (!ClearLeftoverLocked(partial, EditsTrashName(partial.filename().string()), error) ||
        !CopyFolderDurably(FolderOf(*record, false), partial, error)) {
        return Refuse(why, "Cannot open the asset for editing: " + error + ".");
    }
    KillPoint("edit-copied");
    if (!MoveFolder(partial, copy, error)) {
        GiveUpFolder(partial);
        return Refuse(why, "Cannot open the asset for editing: " + error + ".");
    }
    const AssetRecord before = *record;
    record->editing = true;
    record->flags[1] |= kFlagOpenForEdit;
    if (SaveRecordLocked(*record, error)) return true;
    *record = before;
    GiveUpFolder(copy);
    return Refuse(why, TableFailure(error));
}

// The edit copy's config is checked before anything moves (daemon/commit_config.h). The
// installed folder is set aside (".replaced") until the table is saved, so a failed save
// can put both folders back, and the start-up repair undoes a commit a kill cut short.
bool AssetTable::Commit(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    std::string error;
    const fs::path copy = UserData() / kEditing / record->folder;
    const ACSChunkRef config = ReadCommitConfig(copy, kuid, record->name, error);
    if (config.IsNull()) return Refuse(why, "Cannot commit the asset: " + error + ".");
    const fs::path target = UserData() / kLocal / record->folder;
    const fs::path aside = WithEnding(target, kReplacedEnding);
    std::error_code failure;
    const bool installed = fs::exists(fs::symlink_status(target, failure));
    // Without the installed folder set aside, the next start could not tell a commit cut
    // after its move from the installed asset.
    if (!record->location.empty() && !installed) return Refuse(why, MissingFolderText(target));
    FolderUndo undo;
    if (!ClearLeftoverLocked(aside, record->folder, error) ||
        (installed && !undo.Move(target, aside, error))) {
        return Refuse(why, "Cannot commit the asset: " + error + ".");
    }
    KillPoint("commit-set-aside");
    if (!undo.Move(copy, target, error)) {
        undo.Undo();
        return Refuse(why, "Cannot commit the asset: " + error + ".");
    }
    KillPoint("commit-moved");
    const AssetRecord before = *record;
    ReadAssetConfig(config, *record);
    record->kuid = before.kuid;
    record->location = kLocal;
    record->editing = false;
    record->flags[0] |= kFlagInstalled | kFlagLocallyModified;
    record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
    if (!SaveRecordLocked(*record, error)) {
        *record = before;
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("commit-saved");
    TrackLocked(*record);
    GiveUpFolder(aside, "commit-removing");
    return true;
}

// The edit copy is set aside by a rename, given up only once the table is saved.
bool AssetTable::Revert(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    const fs::path copy = UserData() / kEditing / record->folder;
    std::error_code failure;
    if (!fs::exists(fs::symlink_status(copy, failure))) return Refuse(why, MissingFolderText(copy));
    const fs::path aside = WithEnding(copy, kRevertingEnding);
    FolderUndo undo;
    std::string error;
    if (!ClearLeftoverLocked(aside, EditsTrashName(record->folder), error) ||
        !undo.Move(copy, aside, error)) {
        return Refuse(why, "Cannot discard the edits: " + error + ".");
    }
    KillPoint("revert-set-aside");
    bool saved = false;
    if (record->location.empty()) {
        Parked parked;
        ParkLocked(kuid, parked);
        saved = SaveForgottenLocked(kuid, error);
        if (!saved) PutBackLocked(parked);
    } else {
        const AssetRecord before = *record;
        record->editing = false;
        record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
        saved = SaveRecordLocked(*record, error);
        if (!saved) *record = before;
    }
    if (!saved) {
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("revert-saved");
    GiveUpFolder(aside, "revert-removing");
    return true;
}

// The asset's own folder is set aside in the trash before the record is forgotten; the
// edit copy beside a local folder follows once it is (asset_table_trash.cpp).
bool AssetTable::Delete(const KUID& kuid, std::string* why, fs::path* keptEdits) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    FolderUndo undo;
    std::string error;
    if (!SetAsideLocked(*record, undo, error)) return Refuse(why, error);
    KillPoint("delete-set-aside");
    Parked parked;
    ParkLocked(kuid, parked);
    if (!SaveForgottenLocked(kuid, error)) {
        PutBackLocked(parked);
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("delete-saved");
    const fs::path kept = TrashSetAsideLocked(parked.record.front(), "delete");
    if (keptEdits) *keptEdits = kept;
    return true;
}

int AssetTable::TidyTrash() {
    std::lock_guard<std::mutex> hold(lock_);
    return ::TidyTrash(UserData() / kTrash);
}
