// Start-up repair after a kill, once the folder steps of every saved change are run
// (asset_table_steps.cpp): what is left is the folders of changes that were not saved. No
// folder a record names is moved to the trash, and nothing is deleted but what a change had
// given up (daemon/set_aside_endings.h): a change cut short is undone by putting folders
// back where the records expect them. A folder no record names whose config names an asset
// the table does not know is that asset, adopted (a table that lost records costs only what
// only the table held); any other folder no record names may still hold a user's work, so
// it is kept in the trash without pushing any copy out (KeepInTrash).
#include <algorithm>
#include <set>

#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"
#include "daemon/folder_config.h"
#include "daemon/folder_move.h"

namespace fs = std::filesystem;

namespace {

// The name without the ending of a folder set aside to be put back or kept.
std::string WithoutSetAsideEnding(const std::string& name) {
    const SetAsideEnding* row = SetAsideEndingOf(name);
    if (!row || row->repair != SetAsideRepair::kPutBackOrKeep) return name;
    return WithoutEnding(name, row->ending);
}

// Keeps every entry of folder whose name is not in named in the trash, under the name
// trashName makes of it; one text per entry. Entries named for removal are left to
// FinishRemovalsLocked.
template <class TrashName>
void KeepUnnamed(const fs::path& folder, const std::set<std::string>& named, const fs::path& trash,
                 const char* what, TrashName trashName, std::vector<std::string>& changes) {
    for (const fs::path& entry : FolderEntries(folder)) {
        const std::string name = entry.filename().string();
        if (named.count(name) || IsRemovalName(name)) continue;
        fs::path kept;
        std::string error;
        if (KeepInTrash(entry, trash, trashName(name), kept, error)) {
            changes.push_back(entry.string() + " " + what + ", moved to " + kept.string());
        } else {
            changes.push_back(entry.string() + " " + what + ", left: " + error);
        }
    }
}

} // namespace

void AssetTable::FinishRemovalsLocked(const fs::path& folder, std::vector<std::string>& changes) {
    for (const fs::path& entry : FolderEntries(folder)) {
        const std::string name = entry.filename().string();
        if (!IsRemovalName(name) || folders_.count(name)) continue;
        changes.push_back(entry.string() + (GiveUpFolder(entry) ? " cut short, removed"
                                                                : " cut short, not removed"));
    }
}

bool AssetTable::RestoreAsideLocked(const fs::path& aside, const fs::path& folder,
                                    std::vector<std::string>& changes) {
    if (PathExists(folder) || !PathExists(aside)) return true;
    std::string error;
    if (!MoveFolder(aside, folder, error)) {
        changes.push_back(aside.string() + " not restored as " + folder.string() + ": " + error);
        return false;
    }
    changes.push_back(aside.string() + " restored as " + folder.string());
    return true;
}

// A commit moves the edit copy into "local" before its record is saved: a record still open
// for editing whose folder in "local" is there beside the installed folder set aside (or,
// for an asset that only exists in editing, at all) was cut after that move. The copy goes
// back to "editing"; what is left there of a move that copied across file systems is kept
// in the trash first.
void AssetTable::UndoCutCommitLocked(const AssetRecord& record, std::vector<std::string>& changes) {
    if (!record.editing) return;
    const fs::path installed = UserData() / kLocal / record.folder;
    const fs::path copy = UserData() / kEditing / record.folder;
    const bool cut = PathExists(installed) && (record.location.empty() ||
                                               PathExists(WithEnding(installed, kReplacedEnding)));
    if (!cut) return;
    std::string error;
    fs::path kept;
    if (PathExists(copy)) {
        if (!KeepInTrash(copy, UserData() / kTrash, EditsTrashName(record.folder), kept, error)) {
            changes.push_back(copy.string() + " of a cut commit, left: " + error);
            return;
        }
        changes.push_back(copy.string() + " of a cut commit, moved to " + kept.string());
    }
    if (MoveFolder(installed, copy, error)) {
        changes.push_back(installed.string() + " of a cut commit, restored as " + copy.string());
    } else {
        changes.push_back(installed.string() + " of a cut commit, left: " + error);
    }
}

std::vector<std::string> AssetTable::RecoverLocalFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const fs::path local = UserData() / kLocal;
    FinishRemovalsLocked(local, changes);
    // The folders to leave in "local": those records name (an asset that only exists in
    // editing among them, whose copy a cut commit could not move back) and those set aside
    // that could not go back.
    std::set<std::string> named;
    for (const AssetRecord& record : records_) {
        named.insert(record.folder);
        UndoCutCommitLocked(record, changes);
        if (record.location != kLocal) continue;
        const fs::path own = local / record.folder;
        const fs::path aside = WithEnding(own, kReplacedEnding);
        if (!RestoreAsideLocked(aside, own, changes)) named.insert(aside.filename().string());
        RestoreAsideLocked(RemovedInTrash(record), own, changes);
    }
    AdoptUnnamedLocked(local, kLocal, named, changes);
    KeepUnnamed(local, named, UserData() / kTrash, "named by no asset", WithoutSetAsideEnding,
                changes);
    return changes;
}

// Folders are taken in name order, so two folders naming one KUID give the same result at
// every start: the first is the asset, the second is kept in the trash.
void AssetTable::AdoptUnnamedLocked(const fs::path& folder, const std::string& location,
                                    std::set<std::string>& named,
                                    std::vector<std::string>& changes) {
    std::vector<fs::path> entries = FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        AssetRecord record;
        std::string why;
        if (named.count(name) || SetAsideEndingOf(name) ||
            !ReadFolderRecord(entry, location, record, why) || FindLocked(record.kuid))
            continue;
        const std::string asset =
            std::string(record.kuid.ToTag().View()) + " \"" + record.name + "\"";
        InsertLocked(std::move(record));
        AssetRecord* adopted = &records_.back();
        if (!SaveRecordLocked(*adopted, why)) {
            Parked parked;
            ParkLocked(adopted->kuid, parked);
            changes.push_back(entry.string() + " names the unknown asset " + asset +
                              ", which cannot be saved: " + why);
            continue;
        }
        named.insert(name);
        changes.push_back(
            entry.string() + " named by no asset: the asset " + asset +
            (location.empty() ? " is adopted, open for editing only" : " is adopted, installed"));
    }
}

std::vector<std::string> AssetTable::RecoverEditingFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const fs::path editing = UserData() / kEditing;
    FinishRemovalsLocked(editing, changes);
    std::set<std::string> named;
    for (const AssetRecord& record : records_) {
        if (!record.editing) continue;
        named.insert(record.folder);
        const fs::path copy = editing / record.folder;
        const fs::path aside = WithEnding(copy, kRevertingEnding);
        if (!RestoreAsideLocked(aside, copy, changes)) named.insert(aside.filename().string());
        if (record.location.empty()) RestoreAsideLocked(RemovedInTrash(record), copy, changes);
    }
    AdoptUnnamedLocked(editing, std::string(), named, changes);
    KeepUnnamed(
        editing, named, UserData() / kTrash, "open for editing by no asset",
        [](const std::string& name) { return EditsTrashName(WithoutSetAsideEnding(name)); },
        changes);
    return changes;
}

// A folder set aside in the trash by a change that was saved waits there to join the
// copies of its asset; a kill before it did leaves it under the name of its setting aside,
// which no trimming, no repair and no user takes for a copy. It joins them now, as the
// newest copy. One that a record still needs (its folder is missing) is left to
// repairdatabase.
std::vector<std::string> AssetTable::RecoverTrashFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const fs::path trash = UserData() / kTrash;
    FinishRemovalsLocked(trash, changes);
    for (const fs::path& entry : FolderEntries(trash)) {
        const std::string name = entry.filename().string();
        const SetAsideEnding* row = SetAsideEndingOf(name);
        if (!row || row->place != SetAsidePlace::kTrash) continue;
        const std::string folder = WithoutEnding(name, row->ending);
        if (NeededInTrashLocked(folder)) continue;
        const ACSChunkRef config = LoadFolderConfig(entry);
        const KUID kuid = config.IsNull()
                              ? KUID::Null()
                              : config.GetNamedTagAsKUID(Kiv::PString("kuid"), KUID::Null());
        fs::path kept;
        std::string error;
        if (KeepInTrash(entry, trash, kuid.IsNull() ? folder : AssetFolderName(kuid), kept,
                        error)) {
            changes.push_back(entry.string() + " of a saved change, moved to " + kept.string());
        } else {
            changes.push_back(entry.string() + " of a saved change, left: " + error);
        }
    }
    return changes;
}

bool AssetTable::NeededInTrashLocked(const std::string& folder) {
    auto named = folders_.find(folder);
    if (named == folders_.end()) return false;
    for (const KUID& kuid : named->second) {
        const AssetRecord* record = FindLocked(kuid);
        if (record && record->folder == folder && !PathExists(FolderOf(*record, false)))
            return true;
    }
    return false;
}
