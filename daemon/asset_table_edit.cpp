// The folder work of editing, committing, reverting and deleting. Folder work uses error
// codes, never exceptions: a failed copy or move, or a table that cannot be saved, leaves
// folders and record as they were and answers false with the cause. Edits are never thrown
// away: an edit copy that a deletion or a replacing install would drop goes to the trash.
#include "daemon/asset_install_staging.h"
#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/commit_config.h"
#include "daemon/file_system.h"
#include "daemon/folder_config.h"
#include "daemon/folder_move.h"
#include "daemon/kill_point.h"
#include "daemon/soup_text.h"
#include "daemon/trash_policy.h"

namespace fs = std::filesystem;

namespace {

// The config tag of an asset's keywords.
constexpr const char* kKeywordTag = "category-keyword";

// Answers false with the cause in why, when the caller asked for it.
bool Refuse(std::string* why, const std::string& cause) {
    if (why) *why = cause;
    return false;
}

} // namespace

// The copy is made beside its place (".moving") and renamed into place by a folder step
// saved with the record, so the edit copy never lies under its own name before the record
// says the asset is open for editing: a kill before the save leaves a copy cut short, which
// the next start removes, and one after it leaves the step, which the start finishes.
bool AssetTable::OpenForEdit(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (record->editing) return true;
    std::string error;
    if (!ReadyToMoveLocked(error)) return Refuse(why, TableFailure(error));
    // A folder left in "editing" by an earlier run that no record owns is kept in the trash.
    const fs::path copy = UserData() / kEditing / record->folder;
    const fs::path partial = WithEnding(copy, kMovingEnding);
    if (!ClearLeftoverLocked(copy, EditsTrashName(record->folder), error) ||
        !ClearLeftoverLocked(partial, EditsTrashName(partial.filename().string()), error) ||
        !CopyFolderDurably(FolderOf(*record, false), partial, error)) {
        return Refuse(why, "Cannot open the asset for editing: " + error + ".");
    }
    KillPoint("edit-copied");
    const AssetRecord before = *record;
    record->editing = true;
    record->flags[1] |= kFlagOpenForEdit;
    const FolderSteps steps{
        "edit of " + std::string(kuid.ToTag().View()),
        {{FolderStepAction::kRename, UserDataPath(kEditing, partial.filename().string()),
          UserDataPath(kEditing, record->folder), "edit-renamed"}}};
    if (!SaveRecordLocked(*record, error, &steps)) {
        *record = before;
        GiveUpFolder(partial);
        return Refuse(why, TableFailure(error));
    }
    KillPoint("edit-saved");
    const FolderStepResult placed = FinishStepsLocked(steps).front();
    if (placed.done) return true;
    // The copy could not take its place: the asset is not open for editing after all.
    const AssetRecord opened = *record;
    *record = before;
    if (SaveRecordLocked(*record, error)) {
        GiveUpFolder(partial);
    } else {
        *record = opened;
    }
    return Refuse(why, "Cannot open the asset for editing: " + placed.text + ".");
}

// The edit copy's config is checked before anything moves (daemon/commit_config.h). The
// installed folder is set aside (".replaced") until the table is saved, so a failed save
// can put both folders back, and the start-up repair undoes a commit a kill cut short; the
// record is saved with the step that gives the set-aside folder up, which a start finishes.
bool AssetTable::Commit(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    std::string error;
    if (!ReadyToMoveLocked(error)) return Refuse(why, TableFailure(error));
    const fs::path copy = UserData() / kEditing / record->folder;
    const ACSChunkRef config =
        ReadCommitConfig(copy, kuid, record->name, UserData() / kStagingFolderName, error);
    if (config.IsNull()) return Refuse(why, "Cannot commit the asset: " + error + ".");
    const fs::path target = UserData() / kLocal / record->folder;
    const fs::path aside = WithEnding(target, kReplacedEnding);
    const bool installed = PathExists(target);
    // Without the installed folder set aside, the next start could not tell a commit cut
    // after its move from the installed asset.
    if (!record->location.empty() && !installed) return Refuse(why, MissingFolderText(target));
    const std::string keywordsBefore =
        installed ? SoupText(LoadFolderConfig(target), kKeywordTag) : "";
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
    // Keywords the database was given (importkeywords) stay unless the edit changed the
    // config's own.
    if (SoupText(config, kKeywordTag) == keywordsBefore) record->keywords = before.keywords;
    record->location = kLocal;
    record->editing = false;
    record->flags[0] |= kFlagInstalled | kFlagLocallyModified;
    record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
    FolderSteps steps{"commit of " + std::string(kuid.ToTag().View()), {}};
    if (installed) {
        steps.steps.push_back({FolderStepAction::kGiveUp,
                               UserDataPath(kLocal, aside.filename().string()), "",
                               "commit-removing"});
    }
    if (!SaveRecordLocked(*record, error, &steps)) {
        *record = before;
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("commit-saved");
    TrackLocked(*record);
    FinishStepsLocked(steps);
    return true;
}

// The edit copy is set aside by a rename, given up by a step saved with the record.
bool AssetTable::Revert(const KUID& kuid, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    std::string error;
    if (!ReadyToMoveLocked(error)) return Refuse(why, TableFailure(error));
    const fs::path copy = UserData() / kEditing / record->folder;
    if (!PathExists(copy)) return Refuse(why, MissingFolderText(copy));
    const fs::path aside = WithEnding(copy, kRevertingEnding);
    FolderUndo undo;
    if (!ClearLeftoverLocked(aside, EditsTrashName(record->folder), error) ||
        !undo.Move(copy, aside, error)) {
        return Refuse(why, "Cannot discard the edits: " + error + ".");
    }
    KillPoint("revert-set-aside");
    const FolderSteps steps{
        "revert of " + std::string(kuid.ToTag().View()),
        {{FolderStepAction::kGiveUp, UserDataPath(kEditing, aside.filename().string()), "",
          "revert-removing"}}};
    bool saved = false;
    if (record->location.empty()) {
        Parked parked;
        ParkLocked(kuid, parked);
        saved = SaveForgottenLocked(kuid, error, &steps);
        if (!saved) PutBackLocked(parked);
    } else {
        const AssetRecord before = *record;
        record->editing = false;
        record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
        saved = SaveRecordLocked(*record, error, &steps);
        if (!saved) *record = before;
    }
    if (!saved) {
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("revert-saved");
    FinishStepsLocked(steps);
    return true;
}

// The asset's own folder is set aside in the trash before the record is forgotten; the
// steps saved with that take it, and the edit copy beside a local folder, among the
// asset's copies (asset_table_trash.cpp).
bool AssetTable::Delete(const KUID& kuid, std::string* why, fs::path* keptEdits) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    FolderUndo undo;
    std::string error;
    if (!ReadyToMoveLocked(error)) return Refuse(why, TableFailure(error));
    if (!SetAsideLocked(*record, undo, error)) return Refuse(why, error);
    KillPoint("delete-set-aside");
    const FolderSteps steps = TrashStepsLocked(*record, "delete");
    Parked parked;
    ParkLocked(kuid, parked);
    if (!SaveForgottenLocked(kuid, error, &steps)) {
        PutBackLocked(parked);
        undo.Undo();
        return Refuse(why, TableFailure(error));
    }
    KillPoint("delete-saved");
    const fs::path kept = KeptEditsOf(parked.record.front(), FinishStepsLocked(steps));
    if (keptEdits) *keptEdits = kept;
    return true;
}

int AssetTable::TidyTrash() {
    std::lock_guard<std::mutex> hold(lock_);
    return ::TidyTrash(UserData() / kTrash);
}
