// The records of a database that has no table (a new one, or one whose damaged table the
// user moved aside), rebuilt from its asset folders before the start-up repair runs, so no
// folder goes to the trash for lack of a record. Every folder in "local" whose config names
// a KUID becomes that asset, installed, with what its config gives (name, category,
// dependencies: ReadFolderRecord). An edit copy in "editing" whose config names an
// installed asset, under that asset's folder name, opens the asset for editing again; one
// naming no installed asset is an asset that only exists in editing. What no config holds
// cannot come back (keywords, ratings, the faulty flag, local data, settings: README.md).
// A folder a killed change had set aside stands for its asset only while the folder's own
// name is not taken (".replaced" in "local", ".reverting" in "editing"), and is put back
// under that name here: without a table no change is recorded, so the names are all there
// is to go by. Copies cut short and folders being given up (the endings the repair removes,
// daemon/folders/set_aside_endings.h) are never taken.
// Folders are taken in name order, so two folders naming one KUID give the same result at
// every start; what is not taken is left to the start-up repair, which keeps it in the trash
// (a folder set aside that is not taken is left where it is).
#include <algorithm>
#include <set>

#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/set_aside_endings.h"
#include "daemon/store/asset_flags.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& name, const char* ending) {
    return WithoutEnding(name, ending) != name;
}

std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::path& entry : FolderEntries(folder))
        names.push_back(entry.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder name the entry stands for: its own, or the name a killed change set it aside
// from (aside) while that name is not taken; empty when it stands for none.
std::string StandsFor(const std::set<std::string>& names, const std::string& name,
                      const char* aside) {
    if (!EndsWith(name, aside)) return name;
    const std::string own = WithoutEnding(name, aside);
    return names.count(own) ? std::string() : own;
}

// The record the entry of the location folder stands for (location: "local", or empty for
// "editing"); false with why not.
bool RebuiltRecord(const fs::path& folder, const std::string& name, const std::string& location,
                   const std::set<std::string>& names, AssetRecord& record, std::string& why) {
    if (IsRemovalName(name)) {
        why = "it is a copy cut short or a folder being removed";
        return false;
    }
    const std::string own =
        StandsFor(names, name, location == kLocal ? kReplacedEnding : kRevertingEnding);
    if (own.empty()) {
        why = "it is a copy set aside";
        return false;
    }
    if (!ReadFolderRecord(folder / name, location, record, why)) return false;
    record.folder = own;
    return true;
}

// Puts an entry taken for the record back under the record's folder name when it was set
// aside; false with why when it cannot be.
bool PutBack(const fs::path& folder, const std::string& name, const AssetRecord& record,
             std::string& why) {
    if (name == record.folder) return true;
    std::string error;
    if (MoveFolder(folder / name, folder / record.folder, error)) return true;
    why = "it cannot be put back as " + record.folder + ": " + error;
    return false;
}

std::string Named(const AssetRecord& record) {
    return std::string(record.kuid.ToTag().View()) + " \"" + record.name + "\"";
}

// What becomes of an entry not taken, as the start-up repair decides (asset_table_recovery.cpp).
std::string NotTaken(const fs::path& entry, const std::string& why) {
    const std::string name = entry.filename().string();
    const char* fate = IsRemovalName(name)      ? "the start-up repair removes it"
                       : SetAsideEndingOf(name) ? "it is left where it is"
                                                : "the start-up repair keeps it in the trash";
    return entry.string() + " not rebuilt: " + why + "; " + fate;
}

} // namespace

void AssetTable::RebuildFromFoldersLocked(std::vector<std::string>& log) {
    const fs::path local = UserData() / kLocal;
    const fs::path editing = UserData() / kEditing;
    const std::vector<std::string> installed = EntryNames(local);
    const std::vector<std::string> copies = EntryNames(editing);
    if (installed.empty() && copies.empty()) return;
    log.push_back("no asset table: the records are rebuilt from the folders in " + local.string() +
                  " and " + editing.string());
    const std::set<std::string> localNames(installed.begin(), installed.end());
    for (const std::string& name : installed) {
        AssetRecord record;
        std::string why;
        if (!RebuiltRecord(local, name, kLocal, localNames, record, why)) {
            log.push_back(NotTaken(local / name, why));
        } else if (const AssetRecord* known = FindLocked(record.kuid)) {
            log.push_back(NotTaken(local / name, "the asset is installed from " + known->folder));
        } else if (!PutBack(local, name, record, why)) {
            log.push_back(NotTaken(local / name, why));
        } else {
            log.push_back(Named(record) + " rebuilt as installed from " +
                          (local / record.folder).string());
            InsertLocked(std::move(record));
        }
    }
    const std::set<std::string> editNames(copies.begin(), copies.end());
    for (const std::string& name : copies) {
        AssetRecord copy;
        std::string why;
        AssetRecord* record = nullptr;
        if (!RebuiltRecord(editing, name, std::string(), editNames, copy, why)) {
            log.push_back(NotTaken(editing / name, why));
        } else if (!(record = FindLocked(copy.kuid)) && !PutBack(editing, name, copy, why)) {
            log.push_back(NotTaken(editing / name, why));
        } else if (!record) {
            log.push_back(Named(copy) + " rebuilt as open for editing only, from " +
                          (editing / copy.folder).string());
            InsertLocked(std::move(copy));
        } else if (record->editing) {
            log.push_back(NotTaken(editing / name, "its asset is open for editing already"));
        } else if (record->folder != copy.folder) {
            log.push_back(NotTaken(editing / name, "its asset is installed from " + record->folder +
                                                       ", and an edit copy has its folder's name"));
        } else if (!PutBack(editing, name, copy, why)) {
            log.push_back(NotTaken(editing / name, why));
        } else {
            record->editing = true;
            record->flags[1] |= kFlagOpenForEdit;
            log.push_back(Named(*record) + " open for editing again, from " +
                          (editing / copy.folder).string());
        }
    }
}
