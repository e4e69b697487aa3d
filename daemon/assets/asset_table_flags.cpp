// The asset table's flags that depend on validations and on other assets: the faulty flag
// a validation sets or clears (saved with the record), and the missing and faulty
// dependency bits, computed through the dependency index whenever a record enters, leaves
// or changes, and never saved (a table read from its file computes them again).
#include "daemon/assets/asset_table.h"

#include "daemon/folders/asset_table_names.h"

namespace fs = std::filesystem;

void AssetTable::TrackLocked(const AssetRecord& record) {
    dependencies_.Put(record);
    RefreshFlagsLocked(record.kuid);
}

void AssetTable::UntrackLocked(const KUID& kuid) {
    dependencies_.Remove(kuid);
    RefreshFlagsLocked(kuid);
}

void AssetTable::RefreshFlagsLocked(const KUID& kuid) {
    for (const KUID& affected : dependencies_.Affected(kuid)) {
        AssetRecord* record = FindLocked(affected);
        if (!record) continue;
        record->flags[1] = static_cast<uint8_t>((record->flags[1] & ~kComputedFlags) |
                                                dependencies_.ComputedFlags(affected));
    }
}

namespace {

// Whether the folder given from outside is the asset's folder: the same path, or the same
// folder reached another way (a link in the path of the installation).
bool SameFolder(const fs::path& given, const fs::path& own) {
    if (given == own.lexically_normal()) return true;
    std::error_code error;
    return fs::equivalent(given, own, error) && !error;
}

} // namespace

KUID AssetTable::RecordValidation(const fs::path& folder, bool clean, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    fs::path given = folder.lexically_normal();
    if (given.filename().empty()) given = given.parent_path();
    auto named = folders_.find(given.filename().string());
    if (named == folders_.end()) return KUID::Null();
    AssetRecord* record = nullptr;
    for (const KUID& kuid : named->second) {
        AssetRecord* candidate = FindLocked(kuid);
        if (candidate && SameFolder(given, FolderOf(*candidate, false))) record = candidate;
    }
    if (!record) return KUID::Null();
    // What lies at a name a step still owes is none of the asset's content.
    std::string owed;
    if (!FolderFreeLocked(UserDataPathOf(FolderOf(*record, false)), owed)) {
        if (why) *why = owed + ".";
        return KUID::Null();
    }
    const AssetRecord before = *record;
    record->flags[1] = static_cast<uint8_t>(clean ? record->flags[1] & ~kFlagFaulty
                                                  : record->flags[1] | kFlagFaulty);
    std::string failure;
    if (!SaveRecordLocked(*record, failure)) {
        *record = before;
        if (why) *why = TableFailure(failure);
        return KUID::Null();
    }
    TrackLocked(*record);
    return record->kuid;
}
