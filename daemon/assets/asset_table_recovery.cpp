// Start-up repair after a kill, once every change recorded in the store is settled
// (asset_table_steps.cpp): what is left is folders that no change recorded. No folder a
// record or a step still owed names is moved, and nothing is deleted but what a change had
// given up or a copy cut short, whose names of removal say so (daemon/folders/set_aside_endings.h):
// its removal is finished. A folder no record names whose config names an asset the table
// does not know is that asset, adopted (a table that lost records costs only what only the
// table held); an edit copy under the folder name of an installed asset not open for
// editing opens it again; and an installed asset whose folder is missing takes the folder
// of its KUID that lies in "local", the copy installed last (a store put back from a backup
// made before that install). Any other folder of a plain name that no record names may still
// hold a user's work: it is kept in the trash under a name of its own, which no trim and no
// repair gives up (trash_policy.h), and the log says why it was not adopted. A folder under
// a name of setting aside that no change recorded (an earlier daemon's) is left where it is:
// its name alone decides nothing. Every line is written to the start log when its change is
// made, each change and its line under the start's step (StartSteps in start_log.h), so a
// start a signal ends leaves one for each change it committed.
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "daemon/assets/asset_table.h"
#include "daemon/assets/folder_config.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/start_log.h"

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

// Whether the folder was installed after the other: an install makes its folder whole just
// before it moves it into "local", which leaves the folder's time of change then.
bool InstalledLater(const fs::path& folder, const fs::path& than) {
    struct stat a {};
    struct stat b {};
    if (::lstat(folder.c_str(), &a) != 0 || ::lstat(than.c_str(), &b) != 0) return false;
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

} // namespace

void AssetTable::NoteLocked(std::vector<std::string>& changes, const std::string& line) {
    ReportStart(UserData(), {line});
    changes.push_back(line);
}

void AssetTable::FinishRemovalsLocked(const fs::path& folder, std::vector<std::string>& changes) {
    const std::vector<std::string> owed = OwedNamesLocked(folder.filename().string());
    for (const fs::path& entry : FolderEntries(folder)) {
        const std::string name = entry.filename().string();
        if (!SetAsideEndingOf(name) || folders_.count(name)) continue;
        if (std::find(owed.begin(), owed.end(), name) != owed.end()) continue;
        const std::lock_guard<std::mutex> step(StartSteps());
        if (!IsRemovalName(name)) {
            NoteLocked(changes,
                       entry.string() + " set aside by a change no record names: left where it is");
            continue;
        }
        NoteLocked(changes, entry.string() + (GiveUpFolder(entry) ? " cut short, removed"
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
        NoteLocked(changes, entry.string() + " named by no asset: " + Named(*known) +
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
    NoteLocked(changes, entry.string() + " named by no asset: the asset " + asset +
                            (location.empty() ? " is adopted, open for editing only"
                                              : " is adopted, installed"));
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
        const std::lock_guard<std::mutex> step(StartSteps());
        if (AdoptEntryLocked(entry, location, why, changes)) {
            named.insert(name);
        } else {
            notAdopted[name] = why;
        }
    }
}

// The record moves to the folder, whose config it follows, as a repair follows a copy it
// takes back: flags as an install gives them, its keywords by the one rule (keyword_rule.h),
// open for editing only when an edit copy lies under the folder's name. The line names the
// asset as the folder holds it, and what the record took from it; a line of its own names
// the keywords the database was given that gave way.
bool AssetTable::TakeFolderLocked(const KUID& kuid, const fs::path& entry,
                                  std::vector<std::string>& changes) {
    const ACSChunkRef config = LoadFolderConfig(entry);
    Parked parked;
    ParkLocked(kuid, parked);
    AssetRecord& record = parked.record.front();
    const AssetRecord before = record;
    const std::string keywordsNote = FollowCopyLocked(config, true, record);
    record.folder = entry.filename().string();
    record.editing = PathExists(UserData() / kEditing / record.folder);
    record.flags[1] = static_cast<uint8_t>((record.flags[1] & ~kFlagOpenForEdit) |
                                           (record.editing ? kFlagOpenForEdit : 0));
    PutBackLocked(parked);
    std::string why;
    const AssetRecord& taken = *FindLocked(kuid);
    if (SaveRecordLocked(taken, why)) {
        NoteLocked(changes, entry.string() + " named by no asset holds " + Named(taken) +
                                ", whose folder " + FolderOf(before, false).string() +
                                " is missing: the asset takes it, the copy installed last; " +
                                FollowedCopyText(before, taken));
        if (!keywordsNote.empty()) NoteLocked(changes, Named(taken) + ": " + keywordsNote);
        return true;
    }
    ParkLocked(kuid, parked);
    parked.record.front() = before;
    PutBackLocked(parked);
    NoteLocked(changes,
               entry.string() + " holds " + Named(before) +
                   ", whose folder is missing, but cannot become its folder: " + TableFailure(why));
    return false;
}

void AssetTable::TakeRestoredFoldersLocked(const fs::path& local, std::set<std::string>& named,
                                           std::vector<std::string>& changes) {
    std::set<KUID> missing;
    for (const AssetRecord& record : records_) {
        // A folder a step still owes at that name is the step's to put there.
        if (record.location == kLocal && !PathExists(local / record.folder) &&
            OwedPathLocked(UserDataPath(kLocal, record.folder)).empty())
            missing.insert(record.kuid);
    }
    if (missing.empty()) return;
    std::map<KUID, fs::path> latest;
    for (const fs::path& entry : SortedEntries(local)) {
        const std::string name = entry.filename().string();
        AssetRecord read;
        std::string why;
        if (named.count(name) || SetAsideEndingOf(name) ||
            !ReadFolderRecord(entry, kLocal, read, why) || !missing.count(read.kuid))
            continue;
        auto [at, added] = latest.try_emplace(read.kuid, entry);
        if (!added && InstalledLater(entry, at->second)) at->second = entry;
    }
    for (const auto& [kuid, entry] : latest) {
        const std::lock_guard<std::mutex> step(StartSteps());
        if (TakeFolderLocked(kuid, entry, changes)) named.insert(entry.filename().string());
    }
}

// Keeps every folder not adopted in the trash under a name of its own (trashName gives the
// name it is made from), saying why it was not adopted.
void AssetTable::KeepNotAdoptedLocked(const fs::path& folder,
                                      const std::map<std::string, std::string>& notAdopted,
                                      std::string (*trashName)(const std::string&),
                                      const std::string& what, std::vector<std::string>& changes) {
    for (const auto& [name, why] : notAdopted) {
        fs::path kept;
        std::string error;
        const fs::path entry = folder / name;
        const std::string line = entry.string() + what + " (" + why + ")";
        const std::lock_guard<std::mutex> step(StartSteps());
        if (KeepUnadopted(entry, UserData() / kTrash, trashName(name), kept, error)) {
            NoteLocked(changes, line + ", kept as " + kept.string() +
                                    " until you remove it: no trim or repair gives it up");
        } else {
            NoteLocked(changes, line + ", left: " + error);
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
    TakeRestoredFoldersLocked(local, named, changes);
    std::map<std::string, std::string> notAdopted;
    AdoptUnnamedLocked(local, kLocal, named, notAdopted, changes);
    KeepNotAdoptedLocked(
        local, notAdopted, [](const std::string& name) { return name; }, " named by no asset",
        changes);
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
    KeepNotAdoptedLocked(editing, notAdopted, EditsTrashName, " open for editing by no asset",
                         changes);
    return changes;
}

std::vector<std::string> AssetTable::RecoverTrashFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    FinishRemovalsLocked(UserData() / kTrash, changes);
    return changes;
}

std::vector<std::string> AssetTable::NoteUnmendedRecords() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> changes;
    const std::string mends = ": repairdatabase mends the asset";
    // The trash is listed once, when the first record needs it: with "local" on a disk that
    // is not there, every record's folder is missing.
    std::optional<std::map<std::string, fs::path>> newest;
    for (const AssetRecord& record : records_) {
        const fs::path own = FolderOf(record, false);
        const fs::path copy = UserData() / kEditing / record.folder;
        if (!PathExists(own)) {
            if (!newest) newest = NewestTrashCopies(UserData() / kTrash);
            NoteLocked(changes, Named(record) + " is " +
                                    (record.location.empty() ? "open for editing" : "installed") +
                                    ", but its folder " + own.string() + " is missing" +
                                    TrashCopyNote(record, *newest) + mends);
        } else if (record.editing && !PathExists(copy)) {
            NoteLocked(changes, Named(record) + " is open for editing, but its edit copy " +
                                    copy.string() + " is missing" + mends);
        }
    }
    return changes;
}

void AssetTable::NoteRenamedLocked(const AssetRecord& record) {
    if (record.location.empty()) return;
    const fs::path own = FolderOf(record, false);
    if (!OwedPathLocked(UserDataPathOf(own)).empty()) return;
    AssetRecord read;
    ReadAssetConfig(LoadFolderConfig(own), read);
    if (read.name.empty() || read.name == record.name) return;
    std::vector<std::string> changes;
    NoteLocked(changes, Named(record) + ": the config of its folder " + own.string() +
                            " names it \"" + read.name +
                            "\" (a store put back from before a change of the asset); an "
                            "install or a commit of the asset files it anew");
}

std::string AssetTable::TrashCopyNote(const AssetRecord& record,
                                      const std::map<std::string, fs::path>& newest) const {
    const fs::path aside = UserData() / kTrash / (record.folder + kRemovedEnding);
    if (PathExists(aside)) return " (a copy lies in " + aside.string() + ")";
    const auto copy = newest.find(AssetFolderName(record.kuid));
    if (copy == newest.end()) return {};
    return " (an earlier copy lies in " + copy->second.string() + ")";
}
