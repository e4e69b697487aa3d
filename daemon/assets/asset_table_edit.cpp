// The folder work of editing, creating, committing, reverting and deleting. Folder work uses error
// codes, never exceptions: a failed copy or move, or a table that cannot be saved, leaves
// folders and record as they were and answers false with the cause. Edits are never thrown
// away: an edit copy that a deletion or a replacing install would drop goes to the trash.
#include "daemon/assets/asset_table.h"
#include "daemon/assets/commit_config.h"
#include "daemon/assets/folder_config.h"
#include "daemon/assets/keyword_rule.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/trash_policy.h"
#include "foundation/files/flush_path.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

// Answers false with the cause in why, when the caller asked for it.
bool Refuse(std::string* why, const std::string& cause) {
    if (why) *why = cause;
    return false;
}

// A created asset's first edit copy: a folder holding its stub config, flushed.
bool WriteStubFolder(const fs::path& folder, const KUID& kuid, const std::string& name,
                     std::string& error) {
    const fs::path file = folder / kAssetConfigText;
    std::error_code made;
    fs::create_directory(folder, made);
    if (made || !StubConfig(kuid, name).SaveToFile("", file.string().c_str(), "txt")) {
        error = "cannot write " + file.string();
        return false;
    }
    return FlushPath(file, error) && FlushFolder(folder, error);
}

} // namespace

bool AssetTable::PlaceEditCopyLocked(const AssetRecord& record, const fs::path& source,
                                     const std::string& operation, const SaveEditCopy& save,
                                     const SaveEditCopy& unsave, std::string& why,
                                     AssetWarnings* warnings) {
    const std::string failure = operation == "creation" ? "Cannot create the asset: "
                                                        : "Cannot open the asset for editing: ";
    const fs::path copy = UserData() / kEditing / record.folder;
    const fs::path partial = WithEnding(copy, kMovingEnding);
    std::string error;
    // A folder left in "editing" by an earlier run that no record owns is kept in the trash;
    // a name a step still owes is that step's.
    if (!PathsFreeLocked({copy, partial}, error) ||
        !ClearLeftoverLocked(copy, EditsTrashName(record.folder), error) ||
        !ClearLeftoverLocked(partial, partial.filename().string(), error)) {
        why = failure + error + ".";
        return false;
    }
    const std::string change = operation + " of " + std::string(record.kuid.ToTag().View());
    FolderSteps moves{
        0, change, {{FolderStepAction::kMadeBefore, UserDataPathOf(partial), "", ""}}};
    if (!RecordChangeLocked(moves, error)) {
        why = TableFailure(error);
        return false;
    }
    const bool made = source.empty() ? WriteStubFolder(partial, record.kuid, record.name, error)
                                     : CopyFolderDurably(source, partial, error);
    if (!made) {
        AbandonChangeLocked(moves);
        why = failure + error + ".";
        return false;
    }
    KillPoint("edit-copied");
    FolderSteps owed{moves.id,
                     change,
                     {{FolderStepAction::kRename, UserDataPathOf(partial), UserDataPathOf(copy),
                       "edit-renamed"}}};
    if (!save(&owed, error)) {
        AbandonChangeLocked(moves);
        why = TableFailure(error);
        return false;
    }
    KillPoint("edit-saved");
    const FolderStepResult placed = FinishStepsLocked(owed, nullptr).front();
    if (placed.done) return true;
    // The copy could not take its place: the change is taken back, and the copy given up.
    why = failure +
          (placed.owed.empty() ? std::string("it cannot take its place")
                               : placed.owed.front().failure) +
          ".";
    FolderSteps giveUp{
        owed.id, change, {{FolderStepAction::kGiveUp, UserDataPathOf(partial), "", ""}}};
    if (unsave(&giveUp, error)) {
        FinishStepsLocked(giveUp, warnings);
    } else if (warnings) {
        warnings->push_back({record.kuid, change + ": " + TableFailure(error)});
    }
    return false;
}

// The copy is made beside its place (".moving") and renamed into place by a folder step
// saved with the record, so the edit copy never lies under its own name before the record
// says the asset is open for editing.
bool AssetTable::OpenForEdit(const KUID& kuid, std::string* why, AssetWarnings* warnings) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    std::string error;
    if (!ReadyToMoveLocked(error, warnings)) return Refuse(why, TableFailure(error));
    // Open already: its edit copy must be there (a store put back from a backup may say an
    // edit is open whose copy is gone), else the repair mends the asset first; a folder in
    // the place a step still owes the copy is none of the asset's.
    const fs::path copy = UserData() / kEditing / record->folder;
    if (record->editing && !PathExists(copy)) return Refuse(why, MissingFolderText(copy));
    if (record->editing && !FolderFreeLocked(UserDataPathOf(copy), error))
        return Refuse(why, "The asset's edit copy is not in place: " + error + ".");
    if (record->editing) return true;
    const fs::path own = FolderOf(*record, false);
    if (!PathExists(own)) return Refuse(why, MissingFolderText(own));
    // A folder a step still owes at the asset's own name (a repair's put-back a folder stops)
    // is none of the asset's: it is never copied as the asset's edits.
    if (!FolderFreeLocked(UserDataPathOf(own), error))
        return Refuse(why, "Cannot open the asset for editing: " + error + ".");
    const AssetRecord before = *record;
    const auto save = [&](FolderSteps* steps, std::string& cause) {
        record->editing = true;
        record->flags[1] |= kFlagOpenForEdit;
        if (SaveRecordLocked(*record, cause, steps)) return true;
        *record = before;
        return false;
    };
    const auto unsave = [&](FolderSteps* steps, std::string& cause) {
        const AssetRecord opened = *record;
        *record = before;
        if (SaveRecordLocked(*record, cause, steps)) return true;
        *record = opened;
        return false;
    };
    std::string failure;
    if (PlaceEditCopyLocked(before, FolderOf(before, false), "edit", save, unsave, failure,
                            warnings))
        return true;
    return Refuse(why, failure);
}

// The edit copy's config is checked before anything moves (daemon/assets/commit_config.h). The
// installed folder is set aside (".replaced") and the edit copy moved into its place, moves
// recorded before they are made, so a failed save, or a kill before it, puts both back; the
// record is saved with the step that gives the set-aside folder up.
bool AssetTable::Commit(const KUID& kuid, std::string* why, AssetWarnings* warnings) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    // The steps owed first: one may be what puts a folder of the asset in place.
    std::string error;
    if (!ReadyToMoveLocked(error, warnings)) return Refuse(why, TableFailure(error));
    const fs::path copy = UserData() / kEditing / record->folder;
    const fs::path target = UserData() / kLocal / record->folder;
    const bool installed = PathExists(target);
    if (!PathExists(copy)) return Refuse(why, MissingFolderText(copy));
    if (!record->location.empty() && !installed) return Refuse(why, MissingFolderText(target));
    // Nothing a step still owes is taken, before anything is read or moved.
    if (!PathsFreeLocked({copy, target, WithEnding(target, kReplacedEnding)}, error))
        return Refuse(why, "Cannot commit the asset: " + error + ".");
    const ACSChunkRef config = ReadCommitConfig(copy, kuid, record->name, error);
    if (config.IsNull()) return Refuse(why, "Cannot commit the asset: " + error + ".");
    const fs::path aside = WithEnding(target, kReplacedEnding);
    const std::optional<std::string> keywordsBefore = ConfigKeywordsLocked(*record);
    const std::string failure = "Cannot commit the asset: ";
    if (!ClearLeftoverLocked(aside, aside.filename().string(), error) ||
        (!installed && !ClearLeftoverLocked(target, target.filename().string(), error)))
        return Refuse(why, failure + error + ".");
    FolderSteps moves{0, "commit of " + std::string(kuid.ToTag().View()), {}};
    if (installed) {
        moves.steps.push_back({FolderStepAction::kMovedBefore, UserDataPathOf(target),
                               UserDataPathOf(aside), "commit-set-aside"});
    }
    moves.steps.push_back({FolderStepAction::kMovedBefore, UserDataPathOf(copy),
                           UserDataPathOf(target), "commit-moved"});
    if (!MakeMovesLocked(moves, failure, error)) return Refuse(why, error);
    const AssetRecord before = *record;
    ReadAssetConfig(config, *record);
    record->kuid = before.kuid;
    // The keywords follow the one rule (keyword_rule.h): those the database was given stay
    // unless the edit changed the config's own.
    const std::string keywordsNote = FollowConfigKeywords(before.keywords, keywordsBefore, *record);
    record->location = kLocal;
    record->editing = false;
    record->flags[0] |= kFlagInstalled | kFlagLocallyModified;
    record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
    FolderSteps owed{moves.id, moves.change, {}};
    if (installed) {
        owed.steps.push_back(
            {FolderStepAction::kGiveUp, UserDataPathOf(aside), "", "commit-removing"});
    }
    if (!SaveRecordLocked(*record, error, &owed)) {
        *record = before;
        AbandonChangeLocked(moves);
        return Refuse(why, TableFailure(error));
    }
    KillPoint("commit-saved");
    TrackLocked(*record);
    FinishStepsLocked(owed, warnings);
    if (warnings && !keywordsNote.empty()) warnings->push_back({kuid, keywordsNote});
    return true;
}

// The edit copy is set aside by a rename recorded first, given up by a step saved with the
// record.
bool AssetTable::Revert(const KUID& kuid, std::string* why, AssetWarnings* warnings) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (!record->editing) return Refuse(why, kNotOpenForEditText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    std::string error;
    if (!ReadyToMoveLocked(error, warnings)) return Refuse(why, TableFailure(error));
    const fs::path copy = UserData() / kEditing / record->folder;
    if (!PathExists(copy)) return Refuse(why, MissingFolderText(copy));
    const fs::path aside = WithEnding(copy, kRevertingEnding);
    const std::string failure = "Cannot discard the edits: ";
    if (!PathsFreeLocked({copy, aside}, error) ||
        !ClearLeftoverLocked(aside, aside.filename().string(), error))
        return Refuse(why, failure + error + ".");
    FolderSteps moves{0,
                      "revert of " + std::string(kuid.ToTag().View()),
                      {{FolderStepAction::kMovedBefore, UserDataPathOf(copy), UserDataPathOf(aside),
                        "revert-set-aside"}}};
    if (!MakeMovesLocked(moves, failure, error)) return Refuse(why, error);
    FolderSteps owed{moves.id,
                     moves.change,
                     {{FolderStepAction::kGiveUp, UserDataPathOf(aside), "", "revert-removing"}}};
    bool saved = false;
    if (record->location.empty()) {
        Parked parked;
        ParkLocked(kuid, parked);
        saved = SaveForgottenLocked(kuid, error, &owed);
        if (!saved) PutBackLocked(parked);
    } else {
        const AssetRecord before = *record;
        record->editing = false;
        record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
        saved = SaveRecordLocked(*record, error, &owed);
        if (!saved) *record = before;
    }
    if (!saved) {
        AbandonChangeLocked(moves);
        return Refuse(why, TableFailure(error));
    }
    KillPoint("revert-saved");
    FinishStepsLocked(owed, warnings);
    return true;
}

// An edit-only record, its edit copy placed as OpenForEdit places one. The KUID state a null
// KUID took is given back unless the record was saved.
KUID AssetTable::Create(const KUID& kuid, const std::string& name, std::string* why,
                        AssetWarnings* warnings) {
    std::lock_guard<std::mutex> hold(lock_);
    const KUIDState before = KUIDStateLocked();
    const KUID assigned = kuid.IsNull() ? NextKUIDLocked() : kuid;
    std::string failure;
    if (assigned.IsNull() || FindLocked(assigned)) failure = "The asset exists already.";
    if (failure.empty() && !ReadyToMoveLocked(failure, warnings)) failure = TableFailure(failure);
    if (!failure.empty()) {
        RestoreLocked(before);
        Refuse(why, failure);
        return KUID::Null();
    }
    AssetRecord record;
    record.kuid = assigned;
    record.folder = AssetFolderName(assigned);
    record.editing = true;
    record.name = name;
    record.configKeywords = std::string(); // its stub config gives none
    record.author = assigned.userId;
    record.flags[1] |= kFlagOpenForEdit;
    bool saved = false;
    const auto save = [&](FolderSteps* steps, std::string& cause) {
        InsertLocked(record);
        saved = SaveKUIDStateLocked(FindLocked(assigned), cause, steps);
        Parked created;
        if (!saved) ParkLocked(assigned, created);
        return saved;
    };
    // Once saved, the KUID stays used up.
    const auto unsave = [&](FolderSteps* steps, std::string& cause) {
        if (!SaveForgottenLocked(assigned, cause, steps)) return false;
        Parked created;
        ParkLocked(assigned, created);
        return true;
    };
    if (PlaceEditCopyLocked(record, {}, "creation", save, unsave, failure, warnings))
        return assigned;
    if (!saved) RestoreLocked(before);
    Refuse(why, failure);
    return KUID::Null();
}

// The asset's own folder is set aside in the trash before the record is forgotten; the
// steps saved with that take it, and the edit copy beside a local folder, among the
// asset's copies (asset_table_trash.cpp).
bool AssetTable::Delete(const KUID& kuid, std::string* why, fs::path* keptEdits,
                        AssetWarnings* warnings) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Refuse(why, kUnknownAssetText);
    if (ArchivingLocked(kuid)) return Refuse(why, kBeingArchivedText);
    std::string error;
    if (!ReadyToMoveLocked(error, warnings)) return Refuse(why, TableFailure(error));
    const std::string linkNote = EditLinkNote(*record);
    FolderSteps moves;
    if (!SetAsideLocked(*record, "delete", nullptr, {}, moves, error)) return Refuse(why, error);
    FolderSteps owed = TrashStepsLocked(*record, "delete");
    owed.id = moves.id;
    Parked parked;
    ParkLocked(kuid, parked);
    if (!SaveForgottenLocked(kuid, error, &owed)) {
        PutBackLocked(parked);
        AbandonChangeLocked(moves);
        return Refuse(why, TableFailure(error));
    }
    KillPoint("delete-saved");
    const fs::path kept = KeptEditsOf(parked.record.front(), FinishStepsLocked(owed, warnings));
    if (keptEdits) *keptEdits = kept;
    if (warnings && !linkNote.empty()) warnings->push_back({kuid, linkNote});
    return true;
}

TrashTrim AssetTable::TidyTrash(bool settled) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string error;
    if (ReadyToMoveLocked(error, nullptr, settled))
        return ::TidyTrash(UserData() / kTrash, OwedNamesLocked(kTrash));
    TrashTrim skipped;
    skipped.failures.push_back("The trash was not trimmed: " + TableFailure(error));
    return skipped;
}
