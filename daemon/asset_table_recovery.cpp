// Start-up repair after a kill, once every change recorded in the store is settled
// (asset_table_steps.cpp): what is left is folders that no change recorded. No folder a
// record or a step still owed names is moved, and nothing is deleted but what a change had
// given up or a copy cut short, whose names of removal say so (daemon/set_aside_endings.h):
// its removal is finished. A folder no record names whose config names an asset the table
// does not know is that asset, adopted (a table that lost records costs only what only the
// table held), and an edit copy under the folder name of an installed asset not open for
// editing opens it again; any other folder of a plain name that no record names may still
// hold a user's work, so it is kept in the trash without pushing any copy out (KeepInTrash),
// and the log says why it was not adopted. A folder under a name of setting aside that no
// change recorded (an earlier daemon's) is left where it is: its name alone decides nothing.
#include <algorithm>
#include <map>
#include <set>

#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"
#include "daemon/folder_move.h"

namespace fs = std::filesystem;

namespace {

std::string Named(const AssetRecord& record) {
    return std::string(record.kuid.ToTag().View()) + " \"" + record.name + "\"";
}

// The entries of folder in name order, so two folders naming one KUID give the same result
// at every start: the first is the asset.
std::vector<fs::path> SortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries = FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

void AssetTable::FinishRemovalsLocked(const fs::path& folder, std::vector<std::string>& changes) {
    const std::vector<std::string> owed = OwedNamesLocked(folder.filename().string());
    for (const fs::path& entry : FolderEntries(folder)) {
        const std::string name = entry.filename().string();
        if (!SetAsideEndingOf(name) || folders_.count(name)) continue;
        if (std::find(owed.begin(), owed.end(), name) != owed.end()) continue;
        if (!IsRemovalName(name)) {
            changes.push_back(entry.string() +
                              " set aside by a change no record names: left where it is");
            continue;
        }
        changes.push_back(entry.string() + (GiveUpFolder(entry) ? " cut short, removed"
                                                                : " cut short, not removed"));
    }
}

// An entry of "editing" (location empty) whose config names a known asset opens it for
// editing again when the asset is installed, not open for editing, under the entry's name.
bool AssetTable::AdoptEntryLocked(const fs::path& entry, const std::string& location,
                                  std::string& why, std::vector<std::string>& changes) {
    AssetRecord read;
    if (!ReadFolderRecord(entry, location, read, why)) return false;
    AssetRecord* known = FindLocked(read.kuid);
    const bool reopen = known && location.empty() && !known->location.empty() && !known->editing &&
                        known->folder == read.folder;
    if (known && !reopen) {
        why = "its config names " + Named(*known) + ", whose folder is " +
              FolderOf(*known, location.empty()).string();
        return false;
    }
    if (reopen) {
        const AssetRecord before = *known;
        known->editing = true;
        known->flags[1] |= kFlagOpenForEdit;
        if (!SaveRecordLocked(*known, why)) {
            *known = before;
            why = TableFailure(why);
            return false;
        }
        changes.push_back(entry.string() + " named by no asset: " + Named(*known) +
                          " is open for editing again, with this edit copy");
        return true;
    }
    const std::string asset = Named(read);
    InsertLocked(std::move(read));
    AssetRecord* adopted = &records_.back();
    if (!SaveRecordLocked(*adopted, why)) {
        Parked parked;
        ParkLocked(adopted->kuid, parked);
        why = "it names the unknown asset " + asset + ", which cannot be saved: " + why;
        return false;
    }
    changes.push_back(
        entry.string() + " named by no asset: the asset " + asset +
        (location.empty() ? " is adopted, open for editing only" : " is adopted, installed"));
    return true;
}

void AssetTable::AdoptUnnamedLocked(const fs::path& folder, const std::string& location,
                                    std::set<std::string>& named,
                                    std::map<std::string, std::string>& notAdopted,
                                    std::vector<std::string>& changes) {
    for (const fs::path& entry : SortedEntries(folder)) {
        const std::string name = entry.filename().string();
        if (named.count(name) || SetAsideEndingOf(name)) continue;
        std::string why;
        if (AdoptEntryLocked(entry, location, why, changes)) {
            named.insert(name);
        } else {
            notAdopted[name] = why;
        }
    }
}

std::vector<std::string> AssetTable::RecoverLocalFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const fs::path local = UserData() / kLocal;
    FinishRemovalsLocked(local, changes);
    // An asset that only exists in editing names its folder in "local" too: a commit of it
    // moves its edit copy there.
    std::set<std::string> named;
    for (const AssetRecord& record : records_)
        named.insert(record.folder);
    for (const std::string& owed : OwedNamesLocked(kLocal))
        named.insert(owed);
    std::map<std::string, std::string> notAdopted;
    AdoptUnnamedLocked(local, kLocal, named, notAdopted, changes);
    for (const auto& [name, why] : notAdopted) {
        fs::path kept;
        std::string error;
        const fs::path entry = local / name;
        const std::string what = entry.string() + " named by no asset (" + why + ")";
        if (KeepInTrash(entry, UserData() / kTrash, name, kept, error)) {
            changes.push_back(what + ", moved to " + kept.string());
        } else {
            changes.push_back(what + ", left: " + error);
        }
    }
    return changes;
}

std::vector<std::string> AssetTable::RecoverEditingFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const fs::path editing = UserData() / kEditing;
    FinishRemovalsLocked(editing, changes);
    std::set<std::string> named;
    for (const AssetRecord& record : records_) {
        if (record.editing) named.insert(record.folder);
    }
    for (const std::string& owed : OwedNamesLocked(kEditing))
        named.insert(owed);
    std::map<std::string, std::string> notAdopted;
    AdoptUnnamedLocked(editing, std::string(), named, notAdopted, changes);
    for (const auto& [name, why] : notAdopted) {
        fs::path kept;
        std::string error;
        const fs::path entry = editing / name;
        const std::string what = entry.string() + " open for editing by no asset (" + why + ")";
        if (KeepInTrash(entry, UserData() / kTrash, EditsTrashName(name), kept, error)) {
            changes.push_back(what + ", moved to " + kept.string());
        } else {
            changes.push_back(what + ", left: " + error);
        }
    }
    return changes;
}

std::vector<std::string> AssetTable::RecoverTrashFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    FinishRemovalsLocked(UserData() / kTrash, changes);
    return changes;
}
