// AssetTable: the stand-in daemon's asset database. Asset folders live under the
// installation's "UserData" in "local" (installed), "editing" (copies open for edit) and
// "trash" (deleted); the records, settings sections, authors and the URL map are kept in
// the table store "UserData/kavtable.db" (table_store.h), where a change of one record is
// one small transaction, so a change costs the size of the record and a bulk install stays
// linear. A change that cannot be saved is undone, folders and records alike, and refused
// with the cause. A database without a store takes its table from an earlier daemon's text
// table, or rebuilds it from the asset folders (asset_table_file.cpp says when).
// Every operation takes the table's lock: clients are served on threads of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/asset_dependencies.h"
#include "daemon/asset_flags.h"
#include "daemon/folder_steps.h"
#include "daemon/folder_undo.h"
#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

struct AssetRecord {
    KUID kuid;
    std::string location; // "local", or empty for an asset that only exists in editing
    std::string folder;   // the folder's name under its location (and under "editing")
    bool editing = false; // an edit copy exists under "editing"
    std::string name;
    std::string category; // the category code of its kind and class (asset_category.h)
    std::string region;
    std::string era;
    std::string keywords;
    std::string description;
    int32_t author = 0;
    float build = 0.0f;
    uint8_t flags[4] = {0x01, 0, 0, 0};
    std::vector<KUID> dependencies;
    std::vector<KUID> obsoletes;
    KUID parent;
    int32_t rating = 255;
    std::map<std::string, ACSChunkRef> localData; // request 121/122 soups by lower-case key
};

// The causes of a refused asset change, as the log notes of the requests show them.
inline constexpr const char* kUnknownAssetText = "Unknown AssetID.";
inline constexpr const char* kNotOpenForEditText = "The asset is not open for editing.";
inline constexpr const char* kBeingArchivedText =
    "The asset is being archived; try again once its archive is made.";

struct AssetAuthor {
    int32_t account = -1;
    std::string name;
};

struct UrlEntry {
    std::string file; // the local file the fetch answers with
    int32_t status = 0;
    std::string text;
};

class TableStore;
struct TableChange;
struct TableValues;

class AssetTable {
  public:
    // The installation folder (the parent of "UserData"); Open makes the three folders and
    // reads the table store, making it first when there is none (asset_table_file.cpp).
    // False with the cause, a line for the user, when the table cannot be used.
    explicit AssetTable(std::filesystem::path installation);
    ~AssetTable();
    bool Open(std::string& error);

    std::filesystem::path UserData() const { return installation_ / "UserData"; }
    // The folder of the asset: its edit copy when wanted and present, else its location.
    std::filesystem::path FolderOf(const AssetRecord& record, bool editCopy) const;

    // Reads the folder's config (daemon/folder_config.h) into a record under location
    // ("local"; empty: an edit-only asset whose folder is under "editing"); false with the
    // cause in error when it cannot be read, the asset is known already or the table cannot
    // be saved.
    bool AddFromFolder(const std::filesystem::path& folder, const std::string& location,
                       std::string& error);
    // An install: the folder in "local" becomes the asset its config names. An installed
    // asset of that KUID is replaced in the same step (its folders go to the trash as
    // Delete moves them, keptEdits telling where its edits went); when the table cannot be
    // saved, the earlier asset is put back as it was. False with the cause, a sentence, in
    // error.
    bool Install(const std::filesystem::path& folder, std::filesystem::path* keptEdits,
                 std::string& error);
    // Whether a record names the folder (under "local" or "editing").
    bool HasFolder(const std::string& folder);
    // The values seeding and the settings requests set; false with the cause in error
    // (when given) when the table cannot be saved, the value then as it was.
    bool SetLocalUser(int32_t userId, int32_t nextContent, std::string* error = nullptr);
    bool SetAuthor(int32_t id, AssetAuthor author, std::string* error = nullptr);
    bool SetUrl(const std::string& url, UrlEntry entry, std::string* error = nullptr);
    bool SetBuildList(const std::string& text, std::string* error = nullptr);

    std::optional<AssetRecord> Find(const KUID& kuid);
    std::vector<AssetRecord> All();
    KUID Latest(const KUID& kuid);
    // The asset's config (daemon/folder_config.h): from its edit copy when editCopy and it
    // has one, else from its location.
    ACSChunkRef Config(const KUID& kuid, bool editCopy = false);
    std::optional<AssetAuthor> Author(int32_t id);
    // The name request 90 gives an author: the known author's, the registered account's for
    // the local user, else a name made from the id, so no author of an asset goes unnamed.
    AssetAuthor AuthorOrStandIn(int32_t id);
    std::optional<UrlEntry> Url(const std::string& url);
    std::string BuildList();

    // Asset changes; false (nothing changed) when the asset is unknown or the step does not
    // apply, with the cause in why when given (kUnknownAssetText, kNotOpenForEditText, or a
    // file-system error). OpenForEdit copies the folder into "editing"; Commit moves the
    // copy back into "local"; Revert deletes the copy; Delete moves the asset's folder into
    // "trash" (under a name no earlier deletion holds), moves its edit copy there too
    // (keptEdits: where the edits went, when there were any) and forgets the asset, so the
    // database no longer knows it. Whatever a change takes away is set aside, under a name
    // the start-up repair knows, before the record is saved, so a kill at any step leaves
    // the asset whole as it was or as it became (daemon/README.md, "Kills"). A folder the
    // record names that is missing is refused with advice to run `repairdatabase`.
    bool OpenForEdit(const KUID& kuid, std::string* why = nullptr);
    bool Commit(const KUID& kuid, std::string* why = nullptr);
    bool Revert(const KUID& kuid, std::string* why = nullptr);
    bool Delete(const KUID& kuid, std::string* why = nullptr,
                std::filesystem::path* keptEdits = nullptr);
    // Start-up repair after a kill, first of all: the folder steps that changes saved
    // before a kill cut them short are run (folder_steps.h), so each such change is
    // finished exactly as it would have been. One text per step that did something.
    std::vector<std::string> FinishSavedChanges();
    // Start-up repair after a kill (asset_table_recovery.cpp), in this order: local,
    // editing, trash. Nothing is deleted but the folders a change had given up or a copy
    // cut short (daemon/set_aside_endings.h), whose removal is finished. A commit cut short
    // is undone: the edit copy it had moved into "local" goes back to "editing" and the
    // installed folder it had set aside (".replaced") back into place; a folder an install
    // over an asset or a deletion had set aside in the trash (".removed") goes back while
    // its record still names it; every other folder in "local" that no record names (a
    // half-finished install, a folder a finished change left set aside) is kept in the
    // trash, so a later install does not take a new name beside it. Answers one text per
    // change.
    std::vector<std::string> RecoverLocalFolders();
    // The same for "editing": an edit copy a killed revert had set aside (".reverting") goes
    // back while its record is still open for editing, and every other entry that no record
    // open for editing names is kept in the trash among the edits ("<name>-edited"). Answers
    // one text per folder moved.
    std::vector<std::string> RecoverEditingFolders();
    // The same for the trash: a folder set aside there (".removed") that no record needs
    // any more joins the copies of the asset its config names, as the newest.
    std::vector<std::string> RecoverTrashFolders();
    // The repair of records whose folders are missing (asset_table_repair.cpp), as
    // `repairdatabase` runs it: a missing folder comes back from the newest whole copy in
    // the trash (a folder whose config names the asset), and the record follows that copy
    // (FollowCopyLocked), else the asset is forgotten (its edit copy kept in the trash); a
    // missing edit copy of an installed asset comes back
    // the same way, else the asset is no longer open for editing. One entry per asset
    // mended; an entry that failed means a copy still needed stayed in the trash.
    struct Repair {
        KUID kuid;
        bool failed = false;
        std::string text;
    };
    std::vector<Repair> RepairFolders();
    // Trims the trash to the last earlier copy of each folder (daemon/trash_policy.h), as a
    // repair does; how many folders were deleted.
    int TidyTrash();
    // An edit-only record; a null KUID takes the next content id of the local user (one is
    // chosen at first need when none was seeded: see LocalUserLocked). Answers the asset's
    // KUID, or null (the cause in why) when it exists already or cannot be written.
    KUID Create(const KUID& kuid, const std::string& name, std::string* why = nullptr);
    // A new KUID of the local user; null (the cause in why) when it cannot be saved.
    KUID GenerateKUID(std::string* why = nullptr);
    bool SetKeywords(const KUID& kuid, const std::string& keywords, std::string* why = nullptr);
    bool SetRating(const KUID& kuid, int32_t rating, std::string* why = nullptr);
    // An archive of the asset is being made from its folder (asset_table_archive_hold.cpp):
    // until the hold is released, an install over the asset, a commit, a revert and a
    // deletion of it refuse with kBeingArchivedText, so the folder being read never changes.
    // The record, or none (nothing held) when the asset is unknown.
    std::optional<AssetRecord> HoldForArchive(const KUID& kuid);
    void ReleaseArchiveHold(const KUID& kuid);
    ACSChunkRef LocalData(const KUID& kuid, const std::string& key);
    bool SetLocalData(const KUID& kuid, const std::string& key, const ACSChunkRef& soup,
                      std::string* why = nullptr);
    // The outcome of a validation of the asset folder (as request 32 gave it): the asset
    // whose content that folder is becomes faulty, or not faulty after a clean one, and the
    // assets that depend on it follow. Answers the asset's KUID; null when no asset's
    // content is that folder (an edit copy of an installed asset, an unknown folder) or the
    // table cannot be saved (the cause in why), the flag then as it was.
    KUID RecordValidation(const std::filesystem::path& folder, bool clean,
                          std::string* why = nullptr);

    ACSChunkRef Settings(const std::string& section);
    bool SetSettings(const std::string& section, const ACSChunkRef& soup,
                     std::string* error = nullptr);

  private:
    using Records = std::list<AssetRecord>;
    // A record taken out of the table, with its place, so a failed change can put it back.
    struct Parked {
        Records record;
        Records::iterator next;
    };
    // The values besides the records that new KUIDs change.
    struct KUIDState {
        int32_t localUser = -1;
        int32_t nextContent = 1;
        std::optional<ACSChunkRef> own; // the daemon's settings section
    };

    AssetRecord* FindLocked(const KUID& kuid);
    bool ArchivingLocked(const KUID& kuid) const { return archiving_.count(kuid) != 0; }
    void InsertLocked(AssetRecord record);
    void ParkLocked(const KUID& kuid, Parked& parked);
    void PutBackLocked(Parked& parked);
    // The computed flags (asset_table_flags.cpp): a record entered or changed its
    // dependencies, installed state or faults (Track), or left the table (Untrack); each
    // sets the computed bits of the assets that change can reach.
    void TrackLocked(const AssetRecord& record);
    void UntrackLocked(const KUID& kuid);
    void RefreshFlagsLocked(const KUID& kuid);
    KUIDState KUIDStateLocked() const;
    void RestoreLocked(const KUIDState& state);
    // The two halves of taking an asset's folders away (asset_table_trash.cpp), around the
    // save of the change. Before it: the record's own folder (its local folder, or the edit
    // copy of an asset that only exists in editing) is set aside in the trash under
    // RemovedInTrash, where the start-up repair finds it while the record still names it;
    // false with the cause as a sentence, nothing moved. undo puts it back.
    bool SetAsideLocked(const AssetRecord& record, FolderUndo& undo, std::string& error);
    // After it: the set-aside folder takes its place among the copies of the asset
    // (AssetFolderName) and an edit copy beside a local folder follows among the edits;
    // operation names the change and its kill points ("delete", "install-over"). The steps
    // are saved with the change and run after it (FinishStepsLocked); the second, when
    // there is one, moves the edits.
    FolderSteps TrashStepsLocked(const AssetRecord& record, const std::string& operation) const;
    // Where the edits of the record went by the steps' results (empty: it had none).
    std::filesystem::path KeptEditsOf(const AssetRecord& record,
                                      const std::vector<FolderStepResult>& results) const;
    // The trash path a record's own folder is set aside under: "<folder>.removed".
    std::filesystem::path RemovedInTrash(const AssetRecord& record) const;
    // A leftover folder in the way of a set-aside is kept in the trash under trashName;
    // false with the cause.
    bool ClearLeftoverLocked(const std::filesystem::path& leftover, const std::string& trashName,
                             std::string& error);
    // Start-up repair steps (asset_table_recovery.cpp), each adding a text per change.
    void FinishRemovalsLocked(const std::filesystem::path& folder,
                              std::vector<std::string>& changes);
    // Whether a record names the folder and it is missing, so its copy set aside in the
    // trash is still needed.
    bool NeededInTrashLocked(const std::string& folder);
    void UndoCutCommitLocked(const AssetRecord& record, std::vector<std::string>& changes);
    // Adopts each entry of folder (in location: "local", or empty for "editing") that is not
    // named, not set aside, and whose config names a KUID no record has, as the rebuild from
    // the folders would; each adopted entry joins named.
    void AdoptUnnamedLocked(const std::filesystem::path& folder, const std::string& location,
                            std::set<std::string>& named, std::vector<std::string>& changes);
    bool RestoreAsideLocked(const std::filesystem::path& aside, const std::filesystem::path& folder,
                            std::vector<std::string>& changes);
    // Repair steps (asset_table_repair.cpp).
    void RepairRecordLocked(const KUID& kuid, std::vector<Repair>& repairs);
    // The record of an installed asset brought back from the trash follows that copy: its
    // config, and when it is an earlier copy, the flags an install of it gives.
    void FollowCopyLocked(const ACSChunkRef& config, bool earlier, AssetRecord& record);
    void RestoreFromTrashLocked(AssetRecord& record, const std::filesystem::path& found,
                                const std::filesystem::path& missing, const ACSChunkRef* config,
                                bool earlier, std::vector<Repair>& repairs);
    void ForgetMissingLocked(const KUID& kuid, const std::filesystem::path& folder,
                             std::vector<Repair>& repairs);
    // Changes the record through change and saves it; when the save fails the record is
    // as it was and why holds the cause.
    template <class Change>
    bool ChangeRecordLocked(const KUID& kuid, Change change, std::string* why);
    bool AddLocked(AssetRecord record, std::filesystem::path* keptEdits, std::string& error);
    KUID NextKUIDLocked();
    int32_t LocalUserLocked();
    // The online user name that registeraccount stored; empty when none.
    std::string AccountNameLocked() const;

    // Saving (asset_table_file.cpp), each one transaction of the table store; false with
    // the cause in error. A record's new state, or that it is gone; the values besides the
    // records, with the daemon's own settings section that new KUIDs may change (and the
    // record made with them, when given); one settings section, author or URL. steps, when
    // given, are the folder steps the change still owes, saved with it.
    bool SaveRecordLocked(const AssetRecord& record, std::string& error,
                          const FolderSteps* steps = nullptr);
    bool SaveForgottenLocked(const KUID& kuid, std::string& error,
                             const FolderSteps* steps = nullptr);
    bool SaveKUIDStateLocked(const AssetRecord* created, std::string& error,
                             const FolderSteps* steps = nullptr);
    bool SaveSettingsLocked(const std::string& section, std::string& error);
    bool SaveAuthorLocked(int32_t id, std::string& error);
    bool SaveUrlLocked(const std::string& url, std::string& error);
    bool SaveLocked(const TableChange& change, std::string& error);
    // The folder steps of saved changes (asset_table_steps.cpp). A change runs the steps it
    // saved with FinishStepsLocked, which then clears them from the store; the results in
    // the steps' order. While steps are in the store, no change may move a folder before
    // they are run again and cleared (ReadyToMoveLocked: false with the cause when they
    // cannot be), since a step left there would take a folder that a later change sets
    // aside under the same name. RunSavedStepsLocked runs and clears them, one text per
    // step that did something.
    std::vector<FolderStepResult> FinishStepsLocked(const FolderSteps& steps);
    bool ReadyToMoveLocked(std::string& error);
    bool RunSavedStepsLocked(std::vector<std::string>& texts, std::string& error);
    TableValues ValuesLocked() const;
    // Loading (asset_table_file.cpp): the store read, or made from what an earlier daemon
    // left or from the folders; each adds a line to log for every event the user should
    // know of (start_log.h).
    bool LoadLocked(std::vector<std::string>& log, std::string& error);
    bool MakeStoreLocked(std::vector<std::string>& log, std::string& error);
    bool ReadStoreLocked(std::vector<std::string>& log, std::string& error);
    // The text table and journal of earlier daemons (legacy_table_file.cpp): read with their
    // checks (found: whether there was a table to read; false with the cause when it is
    // damaged), and set aside once the store holds what they held.
    bool ReadLegacyTableLocked(bool& found, std::vector<std::string>& log, std::string& error);
    uint64_t ReadTableLocked(const ACSChunkRef& table, std::vector<std::string>& log);
    // False, with why, when the change is dropped.
    bool ApplyChangeLocked(const ACSChunkRef& change, std::string& why);
    void SetLegacyFilesAsideLocked(std::vector<std::string>& log);
    // The records rebuilt from the folders in "local" and "editing", for a database that has
    // no table (asset_table_rebuild.cpp).
    void RebuildFromFoldersLocked(std::vector<std::string>& log);
    // Files every record anew under the category its config gives (asset_category.h), for a
    // table written under an older category rule (asset_table_categories.cpp).
    void RefileCategoriesLocked();

    std::filesystem::path installation_;
    std::mutex lock_;
    Records records_;
    std::map<KUID, Records::iterator> byKuid_;
    std::map<std::string, std::set<KUID>> folders_; // the records that name each folder
    AssetDependencies dependencies_;
    std::unique_ptr<TableStore> store_;
    std::map<std::string, ACSChunkRef> settings_;
    std::map<int32_t, AssetAuthor> authors_;
    std::map<std::string, UrlEntry> urls_;
    std::string buildList_;
    int32_t localUser_ = -1;
    int32_t nextContent_ = 1;
    std::map<KUID, int> archiving_;       // archives being made, by asset
    int32_t categoryRule_ = 0;            // the category rule the table's records were filed by
    std::vector<FolderSteps> savedSteps_; // the folder steps in the store, in their order
};

// Reads the asset fields of a config soup into record (KUID, names, categories, keywords,
// author, build, description, dependency and obsolete tables).
void ReadAssetConfig(const ACSChunkRef& config, AssetRecord& record);
// The record of the folder's config (daemon/folder_config.h) under location ("local"; empty:
// an edit-only asset whose folder is under "editing"), installed or open for editing; false
// with the cause when the folder is not a folder of its own (lstat decides: a link to one
// never becomes an asset's folder), holds no config that reads, or names no KUID.
bool ReadFolderRecord(const std::filesystem::path& folder, const std::string& location,
                      AssetRecord& record, std::string& error);
