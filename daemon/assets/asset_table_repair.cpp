// The repair of records whose folders are missing (a kill under an older daemon, a folder
// removed by hand). A copy is taken back from the trash only when it is whole: a real
// folder whose config names the asset, so a folder of someone else's files that happens to
// bear the name is never taken for it; the record then follows the copy taken back. The
// copies looked at are the numbered names of the few families the asset's folders go to the
// trash under, so the cost per asset does not grow with the trash.
#include <algorithm>
#include <iterator>
#include <utility>

#include "daemon/assets/asset_table.h"
#include "daemon/assets/folder_config.h"
#include "daemon/assets/keyword_rule.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/daemon_log.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/start_log.h"
#include "daemon/folders/trash_policy.h"
#include "daemon/store/table_store.h"

namespace fs = std::filesystem;

namespace {

// The config of folder that names kuid; null when it has none. The folder and its config
// must be what they seem, never links to files elsewhere.
ACSChunkRef ConfigNaming(const fs::path& folder, const KUID& kuid) {
    std::error_code failure;
    if (!fs::is_directory(fs::symlink_status(folder, failure))) return {};
    fs::path file;
    ACSChunkRef config = LoadFolderConfig(folder, &file);
    if (config.IsNull() || !fs::is_regular_file(fs::symlink_status(file, failure)) ||
        config.GetNamedTagAsKUID(Kiv::PString("kuid"), KUID::Null()) != kuid) {
        return {};
    }
    return config;
}

// The trash names a folder of the asset may lie under: the folder a deletion or an install
// over the asset set aside, then the copies of each family newest first, by the trash's one
// rule (daemon/folders/trash_policy.h), every number included: an older daemon's move deleted the
// copies below the one it made, so the only copy left may lie beyond a gap.
std::vector<fs::path> TrashCandidates(const fs::path& trash, const std::string& folder,
                                      const std::vector<std::string>& families) {
    std::vector<fs::path> candidates = {trash / (folder + kRemovedEnding)};
    for (const std::string& family : families) {
        const std::vector<fs::path> copies = TrashCopiesNewestFirst(trash, family);
        candidates.insert(candidates.end(), copies.begin(), copies.end());
    }
    return candidates;
}

// The first whole copy of the asset among the candidates, with its config; an empty path
// when there is none.
fs::path WholeCopy(const std::vector<fs::path>& candidates, const KUID& kuid, ACSChunkRef& config) {
    for (const fs::path& candidate : candidates) {
        config = ConfigNaming(candidate, kuid);
        if (!config.IsNull()) return candidate;
    }
    return {};
}

std::vector<std::string> Families(std::vector<std::string> names) {
    std::vector<std::string> unique;
    for (std::string& name : names) {
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(std::move(name));
    }
    return unique;
}

// The repair's entry for a folder brought back. A copy of the trash is an earlier one (the
// asset, or its edits, as they were before a deletion, an install over it or a kill), and
// the record of an installed asset now follows it (followed says what that changed); a
// folder set aside by a change cut short is the one the record named.
std::string RestoredText(const fs::path& missing, const fs::path& found, bool earlier,
                         bool ownMissing, bool editOnly, const std::string& followed) {
    const std::string start = "The asset's folder " + missing.string() + " was missing: ";
    if (!earlier) return start + "restored from " + found.string() + ".";
    if (!ownMissing)
        return start + "an earlier copy of its edits came back from " + found.string() + ".";
    const std::string text =
        start + "an earlier copy of the asset came back from " + found.string();
    if (editOnly) return text + ".";
    return text + "; " + followed + ".";
}

// The repair's entry for a copy that could not take the missing folder's place: the record
// stays as it was and the copy in the trash, for the next repair once the cause is mended.
std::string NotRestoredText(const fs::path& missing, const fs::path& found,
                            const FolderStepResult& result) {
    std::string text = "The asset's folder " + missing.string() +
                       " is missing and cannot be restored from " + found.string();
    if (result.owed.empty()) return text + ".";
    const OwedStep& owed = result.owed.front();
    return text + ": " + owed.failure + ". The asset's record is as it was and the copy stays " +
           "in the trash; " + owed.wayOut + ", then run repairdatabase again.";
}

} // namespace

std::string FollowedCopyText(const AssetRecord& before, const AssetRecord& after) {
    // The fields a copy's config and an install give a record, as the text names them.
    const std::pair<const char*, bool> fields[] = {
        {"name", before.name != after.name},
        {"category", before.category != after.category},
        {"region", before.region != after.region},
        {"era", before.era != after.era},
        {"keywords", before.keywords != after.keywords},
        {"description", before.description != after.description},
        {"author", before.author != after.author},
        {"build", before.build != after.build},
        {"dependencies", before.dependencies != after.dependencies},
        {"obsolete list", before.obsoletes != after.obsoletes},
        {"parent", before.parent != after.parent},
        {"flags",
         !std::equal(std::begin(before.flags), std::end(before.flags), std::begin(after.flags))},
    };
    std::vector<const char*> changed;
    for (const auto& [name, differs] : fields) {
        if (differs) changed.push_back(name);
    }
    if (changed.empty()) return "the asset's record already matched that copy";
    std::string names;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (i > 0) names += i + 1 == changed.size() ? " and " : ", ";
        names += changed[i];
    }
    return "the asset now has that copy's " + names;
}

// The record of an installed asset follows the copy brought back: what its config says, and
// the flags an install of it would give (installed, not changed here, not found faulty),
// since nothing is known of that copy but its content. A folder of a change cut short is
// the record's own: only what its config says is read again. The keywords follow the one
// rule (keyword_rule.h), compared with those of the config the record took before, which lay
// in the missing folder: the folder a change set aside, or an earlier copy whose config gives
// the same keywords, leaves the record's as they are.
std::string AssetTable::FollowCopyLocked(const ACSChunkRef& config, bool earlier,
                                         AssetRecord& record) {
    const KUID kuid = record.kuid;
    const std::string held = record.keywords;
    const std::optional<std::string> before = ConfigKeywordsLocked(record);
    ReadAssetConfig(config, record);
    record.kuid = kuid;
    const std::string keywordsNote = FollowConfigKeywords(held, before, record);
    if (!earlier) return keywordsNote;
    record.flags[0] =
        static_cast<uint8_t>((record.flags[0] & ~kFlagLocallyModified) | kFlagInstalled);
    record.flags[1] &= static_cast<uint8_t>(~kFlagFaulty);
    return keywordsNote;
}

std::vector<AssetTable::Repair> AssetTable::RepairFolders() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<KUID> kuids;
    for (const AssetRecord& record : records_)
        kuids.push_back(record.kuid);
    std::vector<Repair> repairs;
    // The steps earlier changes still owe are tried first; each that still fails is told,
    // under the asset it concerns.
    AssetWarnings owed;
    std::string error;
    if (!ReadyToMoveLocked(error, &owed)) owed.push_back({KUID::Null(), TableFailure(error)});
    for (AssetWarning& warning : owed)
        repairs.push_back({warning.kuid, false, std::move(warning.text), true});
    for (const KUID& kuid : kuids)
        RepairRecordLocked(kuid, repairs);
    return repairs;
}

void AssetTable::RepairRecordLocked(const KUID& kuid, std::vector<Repair>& repairs) {
    AssetRecord* record = FindLocked(kuid);
    const fs::path trash = UserData() / kTrash;
    const std::string name = AssetFolderName(kuid);
    const fs::path own = FolderOf(*record, false);
    const bool editOnly = record->location.empty();
    const fs::path copy = UserData() / kEditing / record->folder;
    const bool ownMissing = !PathExists(own);
    if (!ownMissing) NoteRenamedLocked(*record);
    if (!ownMissing && (editOnly || !record->editing || PathExists(copy))) return;
    // The folder to bring back: the asset's own, else the edit copy beside it.
    const fs::path missing = ownMissing ? own : copy;
    std::vector<std::string> families;
    if (ownMissing) families = {name, record->folder};
    if (editOnly || !ownMissing) {
        families.push_back(EditsTrashName(name));
        families.push_back(EditsTrashName(record->folder));
    }
    ACSChunkRef config;
    const fs::path found =
        WholeCopy(TrashCandidates(trash, record->folder, Families(families)), kuid, config);
    if (!found.empty()) {
        const bool earlier = found != trash / (record->folder + kRemovedEnding);
        const AssetRecord before = *record;
        const size_t entry = repairs.size();
        RestoreFromTrashLocked(*record, found, missing, ownMissing && !editOnly ? &config : nullptr,
                               earlier, repairs);
        Repair& repair = repairs[entry];
        if (repair.failed) {
            // The screen of the repair is gone once read; the log keeps why the copy waits.
            ReportStart(UserData(),
                        {"repair of " + std::string(kuid.ToTag().View()) + ": " + repair.text});
        } else {
            repair.text = RestoredText(missing, found, earlier, ownMissing, editOnly,
                                       FollowedCopyText(before, *record));
        }
        return;
    }
    std::string error;
    if (ownMissing) {
        ForgetMissingLocked(kuid, own, repairs);
        return;
    }
    const AssetRecord before = *record;
    record->editing = false;
    record->flags[1] &= static_cast<uint8_t>(~kFlagOpenForEdit);
    if (!SaveRecordLocked(*record, error)) {
        *record = before;
        repairs.push_back({kuid, true, TableFailure(error)});
        return;
    }
    repairs.push_back({kuid, false,
                       "The asset's edit copy " + copy.string() +
                           " is missing and the trash holds no whole copy of it: "
                           "the asset is no longer open for editing."});
}

// The copy found in the trash takes the place of the missing folder by a folder step saved
// with the record, which follows the copy's config when one is given: a kill after the save
// leaves the step, which the next start finishes, and a failed save moves nothing. A move
// that fails puts the record back as it was. One entry in repairs, failed or not (the caller
// words a success).
void AssetTable::RestoreFromTrashLocked(AssetRecord& record, const fs::path& found,
                                        const fs::path& missing, const ACSChunkRef* config,
                                        bool earlier, std::vector<Repair>& repairs) {
    const KUID kuid = record.kuid;
    std::string error;
    // RepairFolders has tried the steps owed: they are not tried again for every asset.
    if (!ReadyToMoveLocked(error, nullptr, true)) {
        repairs.push_back({kuid, true, TableFailure(error)});
        return;
    }
    FolderSteps steps{
        0,
        "repair of " + std::string(kuid.ToTag().View()),
        {{FolderStepAction::kRename, UserDataPathOf(found), UserDataPathOf(missing), ""}}};
    if (!FoldersFreeLocked(steps, error)) {
        repairs.push_back({kuid, true,
                           "The asset's folder " + missing.string() +
                               " is missing and cannot be restored from " + found.string() + ": " +
                               error + "."});
        return;
    }
    const AssetRecord before = record;
    const std::string keywordsNote = config ? FollowCopyLocked(*config, earlier, record) : "";
    if (!SaveRecordLocked(record, error, &steps)) {
        record = before;
        repairs.push_back({kuid, true, TableFailure(error)});
        return;
    }
    KillPoint("repair-saved");
    StepReport report;
    FolderSteps left = RunChangeLocked(steps, report);
    const FolderSteps cleared{steps.id, steps.change, {}};
    if (report.results.front().done) {
        // What is left is the give-up of a copy's source across file systems that failed.
        TableChange write;
        AttachChangeLocked(&left, write);
        // Not saved, the step stays stored and finds its folder in place at the next try.
        if (!SaveLocked(write, error)) {
            storeBehind_ = true;
            LogDaemonLine(steps.change + ": " + TableFailure(error));
        }
        TrackLocked(record);
        repairs.push_back({kuid, false, {}});
        if (!keywordsNote.empty()) repairs.push_back({kuid, false, keywordsNote});
        for (AssetWarning& warning : report.owed)
            repairs.push_back({warning.kuid, false, std::move(warning.text), true});
        return;
    }
    repairs.push_back({kuid, true, NotRestoredText(missing, found, report.results.front())});
    // The record goes back as it was, and the rename is owed no more.
    const AssetRecord followed = record;
    record = before;
    FolderSteps dropped = cleared;
    if (SaveRecordLocked(record, error, &dropped)) return;
    record = followed;
    repairs.back().text += " The record cannot be put back as it was (" + TableFailure(error) +
                           "), so the database keeps the step and tries it again at every change "
                           "and start.";
}

// The asset is forgotten, as a deletion forgets it; an edit copy it had beside its missing
// folder is kept in the trash among the edits, by a step saved with that.
void AssetTable::ForgetMissingLocked(const KUID& kuid, const fs::path& folder,
                                     std::vector<Repair>& repairs) {
    std::string error;
    // As RestoreFromTrashLocked: RepairFolders has tried the steps owed.
    if (!ReadyToMoveLocked(error, nullptr, true)) {
        repairs.push_back({kuid, true, TableFailure(error)});
        return;
    }
    Parked parked;
    ParkLocked(kuid, parked);
    const AssetRecord& record = parked.record.front();
    const fs::path copy = UserData() / kEditing / record.folder;
    FolderSteps steps{0, "repair of " + std::string(kuid.ToTag().View()), {}};
    if (record.editing && !record.location.empty()) {
        steps.steps.push_back({FolderStepAction::kToTrash, UserDataPathOf(copy),
                               EditsTrashName(AssetFolderName(kuid)), ""});
    }
    if (!FoldersFreeLocked(steps, error)) {
        PutBackLocked(parked);
        repairs.push_back({kuid, true,
                           "The asset's folder " + folder.string() +
                               " is missing, and the asset cannot be forgotten: " + error + "."});
        return;
    }
    if (!SaveForgottenLocked(kuid, error, &steps)) {
        PutBackLocked(parked);
        repairs.push_back({kuid, true, TableFailure(error)});
        return;
    }
    std::string text = "The asset's folder " + folder.string() +
                       " is missing and the trash holds no whole copy of it: the asset " +
                       (record.name.empty() ? "" : "\"" + record.name + "\" ") + "is forgotten.";
    AssetWarnings owed;
    for (const FolderStepResult& kept : FinishStepsLocked(steps, &owed)) {
        if (kept.done && !kept.where.empty())
            text += " Its edits were kept in " + kept.where.string() + ".";
    }
    repairs.push_back({kuid, false, text});
    for (AssetWarning& warning : owed)
        repairs.push_back({warning.kuid, false, std::move(warning.text), true});
}
