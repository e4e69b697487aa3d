// The asset table's loading and saving through the table store (table_store.h).
// At start, the store "UserData/kavtable.db" is opened, checked and read; damage stops the
// start with the cause and what the user can do, and nothing is changed. A database without
// a store takes its table from the text table and journal an earlier daemon wrote
// (asset_table_legacy.cpp, read with those daemons' checks by daemon/store/legacy_table_file.h)
// or, when there are none, rebuilds the records from the asset folders
// (asset_table_rebuild.cpp). The store is then made whole beside its place and renamed into
// it (TableStore::Create), and only after that are the earlier daemon's files set aside, so a
// kill at any point leaves either those files in charge or the store, never neither. The log
// or rollback journal of a store that is not there (one the user moved aside) is set aside
// first, so it is never applied to the new store.
#include <algorithm>

#include "daemon/assets/asset_category.h"
#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/store/table_store.h"

namespace fs = std::filesystem;

namespace {

// The files SQLite keeps beside a store while it is open or after a kill.
constexpr const char* kStoreCompanions[] = {"-wal", "-journal"};

fs::path Companion(const fs::path& store, const char* ending) {
    return fs::path(store.string() + ending);
}

} // namespace

bool AssetTable::LoadLocked(std::vector<std::string>& log, std::string& error) {
    const fs::path path = UserData() / kTableStoreName;
    const bool made = !PathExists(path);
    if (made && !MakeStoreLocked(log, error)) return false;
    store_ = std::make_unique<TableStore>();
    // A store is read whole before the daemon writes to it, the one just made too; the
    // refusal names its cause and what to do.
    TableContents madeContents;
    if (!store_->Open(path, error) ||
        !(made ? store_->Read(madeContents, error) : ReadStoreLocked(log, error))) {
        store_.reset();
        return false;
    }
    SetLegacyFilesAsideLocked(log);
    return true;
}

bool AssetTable::MakeStoreLocked(std::vector<std::string>& log, std::string& error) {
    bool legacy = false;
    if (!ReadLegacyTableLocked(legacy, log, error)) return false;
    if (!legacy) RebuildFromFoldersLocked(log);
    if (categoryRule_ < kAssetCategoryRule && !records_.empty()) RefileCategoriesLocked();
    categoryRule_ = kAssetCategoryRule;
    const fs::path path = UserData() / kTableStoreName;
    for (const char* ending : kStoreCompanions) {
        const fs::path stray = Companion(path, ending);
        fs::path aside;
        if (!PathExists(stray)) continue;
        if (!SetFileAside(stray, aside, error)) return false;
        log.push_back(stray.string() +
                      " belongs to an asset table that is not there; set aside as " +
                      aside.string());
    }
    const TableValues values = ValuesLocked();
    TableChange all;
    all.values = &values;
    for (const AssetRecord& record : records_)
        all.put.push_back(&record);
    all.settings.assign(settings_.begin(), settings_.end());
    all.authors.assign(authors_.begin(), authors_.end());
    all.urls.assign(urls_.begin(), urls_.end());
    std::string cause;
    if (!TableStore::Create(path, all, cause)) {
        error = "cannot make the asset table: " + cause;
        return false;
    }
    if (legacy) {
        log.push_back("the asset table was imported into " + path.string() + ": " +
                      std::to_string(records_.size()) + " records");
    }
    return true;
}

bool AssetTable::ReadStoreLocked(std::vector<std::string>& log, std::string& error) {
    TableContents contents;
    if (!store_->Read(contents, error)) return false;
    localUser_ = contents.values.localUser;
    nextContent_ = contents.values.nextContent;
    buildList_ = std::move(contents.values.builds);
    categoryRule_ = contents.values.categoryRule;
    for (AssetRecord& record : contents.records)
        InsertLocked(std::move(record));
    settings_.insert(contents.settings.begin(), contents.settings.end());
    authors_.insert(contents.authors.begin(), contents.authors.end());
    urls_.insert(contents.urls.begin(), contents.urls.end());
    changes_ = std::move(contents.changes);
    for (const FolderSteps& change : changes_)
        nextChangeId_ = std::max(nextChangeId_, change.id + 1);
    if (categoryRule_ >= kAssetCategoryRule || records_.empty()) return true;
    // Filed anew once; when that cannot be saved, it is filed again at the next start.
    RefileCategoriesLocked();
    const int32_t older = categoryRule_;
    categoryRule_ = kAssetCategoryRule;
    const TableValues values = ValuesLocked();
    TableChange all;
    all.values = &values;
    for (const AssetRecord& record : records_)
        all.put.push_back(&record);
    std::string cause;
    if (!SaveLocked(all, cause)) {
        categoryRule_ = older;
        log.push_back("the records filed anew by their categories cannot be saved: " + cause);
    }
    return true;
}

TableValues AssetTable::ValuesLocked() const {
    return {localUser_, nextContent_, buildList_, categoryRule_};
}

bool AssetTable::SaveLocked(const TableChange& change, std::string& error) {
    if (!store_) {
        error = "the asset table is not open";
        return false;
    }
    // A change given its id by AttachChangeLocked keeps it when the write fails: ids are
    // never reused within a run, which costs nothing.
    return WriteChangesLocked(change, error);
}

bool AssetTable::SaveRecordLocked(const AssetRecord& record, std::string& error,
                                  FolderSteps* steps) {
    TableChange change;
    change.put.push_back(&record);
    AttachChangeLocked(steps, change);
    return SaveLocked(change, error);
}

bool AssetTable::SaveForgottenLocked(const KUID& kuid, std::string& error, FolderSteps* steps) {
    TableChange change;
    change.forget.push_back(kuid);
    AttachChangeLocked(steps, change);
    return SaveLocked(change, error);
}

bool AssetTable::SaveSettingsLocked(const std::string& section, std::string& error) {
    TableChange change;
    change.settings.emplace_back(section, settings_[section]);
    return SaveLocked(change, error);
}

bool AssetTable::SaveAuthorLocked(int32_t id, std::string& error) {
    TableChange change;
    change.authors.emplace_back(id, authors_[id]);
    return SaveLocked(change, error);
}

bool AssetTable::SaveUrlLocked(const std::string& url, std::string& error) {
    TableChange change;
    change.urls.emplace_back(url, urls_[url]);
    return SaveLocked(change, error);
}
