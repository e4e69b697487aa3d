// The asset table's records, their indexes (by KUID and by folder name, so an install of
// many assets never searches the whole table per asset) and the values besides them. Every
// change saves before it counts: a change that cannot be saved is undone in memory and
// refused with the cause (asset_table_file.cpp holds the saving).
#include "daemon/assets/asset_table.h"

#include "daemon/assets/asset_category.h"
#include "daemon/assets/folder_config.h"
#include "daemon/assets/keyword_rule.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/start_log.h"
#include "daemon/store/soup_text.h"
#include "daemon/store/table_store.h"
#include "engine/ascii.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

// The settings section of the daemon's own values.
constexpr const char* kDaemonSettings = "kavdaemon";
// The local user of an installation that has no other.
constexpr int32_t kDefaultLocalUser = 500000;

// Each tag of the soup is read as a KUID under its own name. Tags that do not read as one give the
// null default and are dropped, and the order of the tags is kept.
std::vector<KUID> KUIDsOf(const ACSChunkRef& table) {
    std::vector<KUID> kuids;
    for (int32_t i = 0; i < table.CountTags(); ++i) {
        const KUID kuid = table.GetNamedTagAsKUID(table.GetIndexedTagName(i), KUID::Null());
        if (!kuid.IsNull()) kuids.push_back(kuid);
    }
    return kuids;
}

// Sets error when the caller asked for it; answers false.
bool Fail(std::string* error, const std::string& cause) {
    // This lets callers whose error pointer is optional write "return Fail(why, cause)" in one
    // step.
    if (error) *error = cause;
    return false;
}

} // namespace

void ReadAssetConfig(const ACSChunkRef& config, AssetRecord& record) {
    record.kuid = config.GetNamedTagAsKUID(Kiv::PString("kuid"), KUID::Null());
    record.name = SoupText(config, "username");
    // The name falls back from username to name to asset-filename, so it is empty only when all
    // three are missing.
    if (record.name.empty()) record.name = SoupText(config, "name");
    if (record.name.empty()) record.name = SoupText(config, "asset-filename");
    record.category = AssetCategory(config);
    record.region = SoupText(config, "category-region");
    record.era = SoupText(config, "category-era");
    record.keywords = SoupText(config, kKeywordTag);
    // configKeywords keeps what the config gave, while keywords alone can be changed later
    // (SetKeywords).
    record.configKeywords = record.keywords;
    record.description = SoupText(config, "description");
    // With no author tag, the author is the KUID's user id.
    record.author = config.GetNamedTagAsInt(Kiv::PString("author"), record.kuid.userId);
    record.build = config.GetNamedTagAsFloat(Kiv::PString("kodrin-build"), 0.0f);
    record.dependencies = KUIDsOf(config.GetNamedSoup(Kiv::PString("kuid-table")));
    record.obsoletes = KUIDsOf(config.GetNamedSoup(Kiv::PString("obsolete-table")));
    record.parent = config.GetNamedTagAsKUID(Kiv::PString("parent"), KUID::Null());
}

AssetTable::AssetTable(fs::path installation) : installation_(std::move(installation)) {}

AssetTable::~AssetTable() = default;

bool AssetTable::Open(std::string& error) {
    // The lock is held for the whole load. The three folders are made first, and the first one
    // that cannot be made ends the open.
    std::lock_guard<std::mutex> hold(lock_);
    std::error_code failure;
    for (const char* name : {kLocal, kEditing, kTrash}) {
        fs::create_directories(UserData() / name, failure);
        if (failure) {
            error = "cannot make " + (UserData() / name).string();
            return false;
        }
    }
    std::vector<std::string> log;
    const bool loaded = LoadLocked(log, error);
    // The start log is written only after a successful load.
    if (loaded) ReportStart(UserData(), log);
    return loaded;
}

fs::path AssetTable::FolderOf(const AssetRecord& record, bool editCopy) const {
    // An edit copy is used when it is wanted, or when the asset exists only in editing (no
    // location). For folder "x" that is open for edit with location "local": editCopy false gives
    // UserData/local/x, and true gives UserData/editing/x.
    if (record.editing && (editCopy || record.location.empty())) {
        return UserData() / kEditing / record.folder;
    }
    return UserData() / record.location / record.folder;
}

bool ReadFolderRecord(const fs::path& folder, const std::string& location, AssetRecord& record,
                      std::string& error) {
    std::error_code failure;
    // symlink_status does not follow links, so a link to a folder is refused. A status that cannot
    // be read is not a directory and is refused too.
    if (!fs::is_directory(fs::symlink_status(folder, failure))) {
        error = folder.string() + " is not a folder of its own (a link or a file)";
        return false;
    }
    fs::path file;
    const ACSChunkRef config = LoadFolderConfig(folder, &file);
    // LoadFolderConfig leaves file empty when the folder holds neither config file. A file that
    // exists but cannot be read gives a null config instead.
    if (file.empty()) {
        error =
            folder.string() + " holds neither " + kAssetConfigBinary + " nor " + kAssetConfigText;
        return false;
    }
    if (config.IsNull()) {
        error = "cannot read " + file.string();
        return false;
    }
    ReadAssetConfig(config, record);
    if (record.kuid.IsNull()) {
        error = file.string() + " has no kuid";
        return false;
    }
    record.location = location;
    record.folder = folder.filename().string();
    // Only "local" sets the installed bit. An empty location marks an edit-only asset, and any
    // other location sets neither.
    if (location == kLocal) record.flags[0] |= kFlagInstalled;
    if (location.empty()) {
        record.editing = true;
        record.flags[1] |= kFlagOpenForEdit;
    }
    return true;
}

bool AssetTable::AddFromFolder(const fs::path& folder, const std::string& location,
                               std::string& error) {
    AssetRecord record;
    // The folder is read before the lock is taken, since reading it touches no table state.
    if (!ReadFolderRecord(folder, location, record, error)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (FindLocked(record.kuid)) {
        error = "the asset " + std::string(record.kuid.ToTag().View()) + " is seeded twice";
        return false;
    }
    return AddLocked(std::move(record), nullptr, nullptr, error);
}

bool AssetTable::Install(const fs::path& staged, const std::string& name, bool replace,
                         fs::path* keptEdits, std::string& error, AssetWarnings* warnings,
                         bool* settled) {
    AssetRecord record;
    // The staged folder is read as though it were in "local", so the record carries the installed
    // flag.
    if (!ReadFolderRecord(staged, kLocal, record, error)) {
        error = "Cannot register the asset: " + error + ".";
        return false;
    }
    // The record takes the target name in place of the staging folder's numbered name.
    record.folder = name;
    std::lock_guard<std::mutex> hold(lock_);
    const bool installed = FindLocked(record.kuid) != nullptr;
    // Refused before anything is settled or moved.
    if (installed && !replace) {
        error = "The asset is installed already.";
        return false;
    }
    std::string cause;
    // Earlier owed steps are skipped only when the caller's flag says this request already tried
    // them. The flag is set only once that try succeeds, so later installs of the same request
    // skip it.
    if (!ReadyToMoveLocked(cause, warnings, settled && *settled)) {
        error = TableFailure(cause);
        return false;
    }
    if (settled) *settled = true;
    // On a replacement, AddLocked records and makes the staged folder's move itself
    // (SetAsideLocked), in the same change that sets the installed folder aside.
    if (installed) return AddLocked(std::move(record), &staged, keptEdits, error, warnings);
    // A first install is not recorded: a kill before the save leaves a folder of an asset
    // no record names, which the start adopts.
    const fs::path target = UserData() / kLocal / name;
    // A first install moves straight into place once no owed step needs the target. The record is
    // saved only after the move.
    if (!FolderFreeLocked(UserDataPathOf(target), cause) || !MoveFolder(staged, target, cause)) {
        error = "Cannot move the asset into \"local\": " + cause + ".";
        return false;
    }
    KillPoint("install-placed");
    if (AddLocked(std::move(record), nullptr, keptEdits, error, warnings)) return true;
    // If the record cannot be saved, the folder just moved into "local" is given up.
    GiveUpFolder(target);
    return false;
}

// An installed asset of the KUID is set aside before the new record is saved, and goes to
// the trash by the steps saved with it (asset_table_trash.cpp); the new folder's placement
// from staged is recorded with that, so an undo gives it up. The keywords follow the one
// rule (keyword_rule.h), and a warning names those the database was given that gave way.
bool AssetTable::AddLocked(AssetRecord record, const fs::path* staged, fs::path* keptEdits,
                           std::string& error, AssetWarnings* warnings) {
    const KUID kuid = record.kuid;
    Parked replaced;
    FolderSteps moves;
    FolderSteps owed;
    std::string linkNote;
    std::string keywordsNote;
    // Replacement path: the installed record is read for its notes and its folders before it
    // leaves the indexes.
    if (const AssetRecord* installed = FindLocked(kuid)) {
        if (ArchivingLocked(kuid)) {
            error = kBeingArchivedText;
            return false;
        }
        keywordsNote =
            FollowConfigKeywords(installed->keywords, ConfigKeywordsLocked(*installed), record);
        linkNote = EditLinkNote(*installed);
        const fs::path placed = UserData() / kLocal / record.folder;
        if (!SetAsideLocked(*installed, "install-over", staged, placed, moves, error)) return false;
        // The trash steps take the moves' id, so the save puts them in place of the moves' rows
        // under the same change.
        owed = TrashStepsLocked(*installed, "install-over");
        owed.id = moves.id;
        // The installed record is parked so the new one can take its KUID in byKuid_. Parking also
        // keeps its place in the list for a put-back.
        ParkLocked(kuid, replaced);
    }
    InsertLocked(std::move(record));
    std::string cause;
    // The new record and the owed steps are saved in one transaction.
    if (!SaveRecordLocked(*FindLocked(kuid), cause, &owed)) {
        Parked added;
        // The undo runs in reverse order: the new record is taken out (discarded with added), the
        // old one goes back to its former place, and then the folder moves are undone.
        ParkLocked(kuid, added);
        if (!replaced.record.empty()) PutBackLocked(replaced);
        AbandonChangeLocked(moves);
        error = TableFailure(cause);
        return false;
    }
    // A first install owes no steps.
    if (replaced.record.empty()) return true;
    KillPoint("install-over-saved");
    // The owed steps run only after the save. A step that fails stays owed and becomes a warning;
    // where the edits went is read from the replaced record and the results.
    const fs::path kept = KeptEditsOf(replaced.record.front(), FinishStepsLocked(owed, warnings));
    if (keptEdits) *keptEdits = kept;
    if (!warnings) return true;
    // The link and keyword notes follow the warnings of the steps.
    for (const std::string& note : {linkNote, keywordsNote})
        if (!note.empty()) warnings->push_back({kuid, note});
    return true;
}

bool AssetTable::HasFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(lock_);
    // ParkLocked erases a folder name once no record names it, so a count here means a record
    // still does.
    return folders_.count(folder) != 0;
}

bool AssetTable::SetLocalUser(int32_t userId, int32_t nextContent, std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    // The snapshot covers the daemon settings section too, so a failed save puts every KUID value
    // back.
    const KUIDState before = KUIDStateLocked();
    localUser_ = userId;
    nextContent_ = nextContent;
    std::string cause;
    if (SaveKUIDStateLocked(nullptr, cause)) return true;
    RestoreLocked(before);
    return Fail(error, cause);
}

bool AssetTable::SetAuthor(int32_t id, AssetAuthor author, std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    // The whole map is copied so a failed save can restore it exactly.
    const std::map<int32_t, AssetAuthor> before = authors_;
    authors_[id] = std::move(author);
    std::string cause;
    if (SaveAuthorLocked(id, cause)) return true;
    authors_ = before;
    return Fail(error, cause);
}

bool AssetTable::SetUrl(const std::string& url, UrlEntry entry, std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::map<std::string, UrlEntry> before = urls_;
    urls_[url] = std::move(entry);
    std::string cause;
    if (SaveUrlLocked(url, cause)) return true;
    urls_ = before;
    return Fail(error, cause);
}

bool AssetTable::SetBuildList(const std::string& text, std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string before = std::move(buildList_);
    buildList_ = text;
    std::string cause;
    if (SaveKUIDStateLocked(nullptr, cause)) return true;
    buildList_ = std::move(before);
    return Fail(error, cause);
}

std::optional<AssetRecord> AssetTable::Find(const KUID& kuid) {
    std::lock_guard<std::mutex> hold(lock_);
    const AssetRecord* record = FindLocked(kuid);
    if (!record) return std::nullopt;
    return *record;
}

std::vector<AssetRecord> AssetTable::All() {
    std::lock_guard<std::mutex> hold(lock_);
    return {records_.begin(), records_.end()};
}

KUID AssetTable::Latest(const KUID& kuid) {
    std::lock_guard<std::mutex> hold(lock_);
    KUID latest = kuid;
    bool found = false;
    for (const AssetRecord& record : records_) {
        // Only user id and content id are matched, and the highest version wins. With <1:2:0> and
        // <1:2:3> known, <1:2:1> gives <1:2:3>. When no record matches, the KUID given is answered
        // as it came.
        if (record.kuid.userId != kuid.userId || record.kuid.contentId != kuid.contentId) continue;
        if (!found || record.kuid.version > latest.version) latest = record.kuid;
        found = true;
    }
    return latest;
}

fs::path AssetTable::ServedFolderLocked(const AssetRecord& record, bool editCopy,
                                        std::string& why) const {
    const fs::path folder = FolderOf(record, editCopy);
    // A folder that does not exist is still answered, and the caller finds it missing. An existing
    // one is served only when no owed step needs it; otherwise why gets a full stop and the answer
    // is empty.
    if (!PathExists(folder) || FolderFreeLocked(UserDataPathOf(folder), why)) return folder;
    why += ".";
    return {};
}

fs::path AssetTable::ServedFolder(const KUID& kuid, bool editCopy, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    const AssetRecord* record = FindLocked(kuid);
    std::string refused;
    const fs::path folder = record ? ServedFolderLocked(*record, editCopy, refused) : fs::path();
    // An unknown asset gives an empty path and leaves why untouched.
    if (why && !refused.empty()) *why = refused;
    return folder;
}

ACSChunkRef AssetTable::Config(const KUID& kuid, bool editCopy, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    const AssetRecord* record = FindLocked(kuid);
    std::string refused;
    const fs::path folder = record ? ServedFolderLocked(*record, editCopy, refused) : fs::path();
    if (why && !refused.empty()) *why = refused;
    return folder.empty() ? ACSChunkRef() : LoadFolderConfig(folder);
}

std::optional<AssetAuthor> AssetTable::Author(int32_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = authors_.find(id);
    if (found == authors_.end()) return std::nullopt;
    return found->second;
}

AssetAuthor AssetTable::AuthorOrStandIn(int32_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = authors_.find(id);
    if (found != authors_.end()) return found->second;
    const std::string account = AccountNameLocked();
    if (id == localUser_ && !account.empty()) return {-1, account};
    return {-1, "author " + std::to_string(id)};
}

std::optional<UrlEntry> AssetTable::Url(const std::string& url) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = urls_.find(url);
    if (found == urls_.end()) return std::nullopt;
    return found->second;
}

std::string AssetTable::BuildList() {
    std::lock_guard<std::mutex> hold(lock_);
    return buildList_;
}

KUID AssetTable::GenerateKUID(std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    const KUIDState before = KUIDStateLocked();
    // NextKUIDLocked may set the local user, advance the content id and write the daemon section.
    // The snapshot taken before puts all of that back when the save fails.
    const KUID kuid = NextKUIDLocked();
    std::string failure;
    if (SaveKUIDStateLocked(nullptr, failure)) return kuid;
    RestoreLocked(before);
    Fail(why, TableFailure(failure));
    return KUID::Null();
}

template <class Change>
bool AssetTable::ChangeRecordLocked(const KUID& kuid, Change change, std::string* why) {
    AssetRecord* record = FindLocked(kuid);
    if (!record) return Fail(why, kUnknownAssetText);
    // The record is copied whole before the change, so any field the change touched is restored
    // when the save fails.
    AssetRecord before = *record;
    change(*record);
    std::string failure;
    if (SaveRecordLocked(*record, failure)) return true;
    *record = std::move(before);
    return Fail(why, TableFailure(failure));
}

bool AssetTable::SetKeywords(const KUID& kuid, const std::string& keywords, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    return ChangeRecordLocked(
        kuid, [&keywords](AssetRecord& record) { record.keywords = keywords; }, why);
}

bool AssetTable::SetRating(const KUID& kuid, int32_t rating, std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    return ChangeRecordLocked(
        kuid, [rating](AssetRecord& record) { record.rating = rating; }, why);
}

ACSChunkRef AssetTable::LocalData(const KUID& kuid, const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    AssetRecord* record = FindLocked(kuid);
    if (!record) return {};
    auto found = record->localData.find(key);
    return found == record->localData.end() ? ACSChunkRef() : found->second;
}

bool AssetTable::SetLocalData(const KUID& kuid, const std::string& key, const ACSChunkRef& soup,
                              std::string* why) {
    std::lock_guard<std::mutex> hold(lock_);
    // The empty key is refused before the asset is looked up, so it is refused even for an unknown
    // asset.
    if (key.empty()) return Fail(why, "The key is empty.");
    return ChangeRecordLocked(
        kuid, [&](AssetRecord& record) { record.localData[key].CopyFrom(soup); }, why);
}

ACSChunkRef AssetTable::Settings(const std::string& section) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = settings_.find(section);
    return found == settings_.end() ? ACSChunkRef() : found->second;
}

bool AssetTable::SetSettings(const std::string& section, const ACSChunkRef& soup,
                             std::string* error) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = settings_.find(section);
    // The section's earlier value is held, when there was one, so a failed save either restores it
    // or removes the newly added section.
    const std::optional<ACSChunkRef> before =
        found == settings_.end() ? std::nullopt : std::optional(found->second);
    settings_[section].CopyFrom(soup);
    std::string cause;
    if (SaveSettingsLocked(section, cause)) return true;
    if (before) {
        settings_[section] = *before;
    } else {
        settings_.erase(section);
    }
    return Fail(error, cause);
}

AssetRecord* AssetTable::FindLocked(const KUID& kuid) {
    auto found = byKuid_.find(kuid);
    // byKuid_ holds list iterators, which stay valid while other records are added or removed.
    return found == byKuid_.end() ? nullptr : &*found->second;
}

void AssetTable::InsertLocked(AssetRecord record) {
    // A folder name maps to a set because more than one record can name the same folder.
    folders_[record.folder].insert(record.kuid);
    const KUID kuid = record.kuid;
    records_.push_back(std::move(record));
    byKuid_[kuid] = std::prev(records_.end());
    // The computed flags are updated only after the record is in the list and indexed.
    TrackLocked(records_.back());
}

void AssetTable::ParkLocked(const KUID& kuid, Parked& parked) {
    // For an unknown KUID the parked record stays empty, and PutBackLocked then does nothing.
    auto found = byKuid_.find(kuid);
    if (found == byKuid_.end()) return;
    const Records::iterator at = found->second;
    byKuid_.erase(found);
    auto folder = folders_.find(at->folder);
    if (folder != folders_.end()) {
        folder->second.erase(kuid);
        if (folder->second.empty()) folders_.erase(folder);
    }
    parked.next = std::next(at);
    // splice moves the list node without copying, so the record keeps its address. next marks
    // where it goes back.
    parked.record.splice(parked.record.end(), records_, at);
    UntrackLocked(kuid);
}

void AssetTable::PutBackLocked(Parked& parked) {
    if (parked.record.empty()) return;
    const Records::iterator at = parked.record.begin();
    // The record returns in front of the element that followed it, or at the end when it was last.
    records_.splice(parked.next, parked.record, at);
    byKuid_[at->kuid] = at;
    folders_[at->folder].insert(at->kuid);
    TrackLocked(*at);
}

AssetTable::KUIDState AssetTable::KUIDStateLocked() const {
    KUIDState state{localUser_, nextContent_, std::nullopt};
    auto own = settings_.find(kDaemonSettings);
    if (own != settings_.end()) {
        state.own.emplace();
        // CopyFrom takes a copy of the section's contents for the snapshot.
        state.own->CopyFrom(own->second);
    }
    return state;
}

void AssetTable::RestoreLocked(const KUIDState& state) {
    localUser_ = state.localUser;
    nextContent_ = state.nextContent;
    if (state.own) {
        settings_[kDaemonSettings] = *state.own;
    } else {
        settings_.erase(kDaemonSettings);
    }
}

bool AssetTable::SaveKUIDStateLocked(const AssetRecord* created, std::string& error,
                                     FolderSteps* steps) {
    const TableValues values = ValuesLocked();
    TableChange change;
    change.values = &values;
    // The table values, the change's steps, the created record (when given) and the daemon section
    // form one change for SaveLocked.
    AttachChangeLocked(steps, change);
    if (created) change.put.push_back(created);
    auto own = settings_.find(kDaemonSettings);
    if (own != settings_.end()) change.settings.emplace_back(own->first, own->second);
    return SaveLocked(change, error);
}

std::string AssetTable::AccountNameLocked() const {
    auto found = settings_.find("internet");
    return found == settings_.end() ? std::string() : SoupText(found->second, "username");
}

// Without a seeded local user, new KUIDs take the id of the registered account's author
// ("internet" username matched with the authors, ignoring case), else the "localuser" of
// the settings section "kavdaemon", written with a default at first use so it stays put.
int32_t AssetTable::LocalUserLocked() {
    const std::string account = AccountNameLocked();
    // The first author whose name matches the account, ignoring case, gives the id. With no
    // account, no author matches.
    for (const auto& [id, author] : authors_) {
        if (!account.empty() && Kiv::Ascii::EqualsIgnoreCase(author.name, account)) return id;
    }
    ACSChunkRef& own = settings_[kDaemonSettings];
    own.EnsureContainer();
    const Kiv::PString key("localuser");
    // The default is written into the in-memory section at first use. A caller that saves the KUID
    // state (GenerateKUID) then stores it, so later calls read the same id.
    if (!own.HasTag(key)) own.SetNamedTagInt(key, kDefaultLocalUser);
    return own.GetNamedTagAsInt(key, kDefaultLocalUser);
}

KUID AssetTable::NextKUIDLocked() {
    if (localUser_ < 0) localUser_ = LocalUserLocked();
    // When the chosen id is still negative, no KUID is made.
    if (localUser_ < 0) return KUID::Null();
    // Content ids already taken at version 0 are skipped. With user 500000 and next content 3,
    // when <500000:3:0> exists this answers <500000:4:0> and leaves the next content id at 5.
    while (FindLocked(KUID(localUser_, nextContent_, 0)))
        ++nextContent_;
    return KUID(localUser_, nextContent_++, 0);
}
