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
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/assets/asset_dependencies.h"
#include "daemon/folders/folder_steps.h"
#include "daemon/folders/trash_policy.h"
#include "daemon/store/asset_flags.h"
#include "daemon/store/asset_record.h"
#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

// A warning of a change, under the asset it concerns: a step owed (by this change or an
// earlier one, whatever asset the command was about), a link removed.
struct AssetWarning {
    KUID kuid;
    std::string text;

    bool operator==(const AssetWarning&) const = default;
};
using AssetWarnings = std::vector<AssetWarning>;

// The asset a folder change concerns, from its text ("commit of <kuid:12:1>"); null when it
// names none.
KUID ChangeAsset(const FolderSteps& change);

// The causes of a refused asset change, as the log notes of the requests show them.
inline constexpr const char* kUnknownAssetText = "Unknown AssetID.";
inline constexpr const char* kNotOpenForEditText = "The asset is not open for editing.";
inline constexpr const char* kBeingArchivedText =
    "The asset is being archived; try again once its archive is made.";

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

    // Reads the folder's config (daemon/assets/folder_config.h) into a record under location
    // ("local"; empty: an edit-only asset whose folder is under "editing"); false with the
    // cause in error when it cannot be read, the asset is known already or the table cannot
    // be saved.
    bool AddFromFolder(const std::filesystem::path& folder, const std::string& location,
                       std::string& error);
    // An install: the staged folder (outside "local") becomes the asset its config names,
    // in "local" under name. An installed asset of that KUID is replaced in the same change,
    // when replace (else the install is refused): the new folder's placement and the
    // setting aside of the installed folder are recorded before either is made, and its
    // folders go to the trash as Delete moves them, keptEdits telling where its edits went;
    // when the table cannot be saved, the earlier asset is put back as it was and the new
    // folder given up. False with the cause, a sentence, in error; the staged folder is then
    // where it was, or given up. The steps earlier changes owe are tried first, each that
    // still fails a warning; settled, when given, is the install request's own: true once an
    // install of the request has tried them, so a request of many installs (an archive)
    // tries them, and tells each that still fails, once.
    bool Install(const std::filesystem::path& staged, const std::string& name, bool replace,
                 std::filesystem::path* keptEdits, std::string& error,
                 AssetWarnings* warnings = nullptr, bool* settled = nullptr);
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
    // The folder a read serves as the asset's (FolderOf: its edit copy when editCopy and it
    // has one, else its location): its config, its archive, its place. Empty when the asset
    // is unknown, and, with why when given, when what lies there is a step's that an earlier
    // change still owes (FolderFreeLocked): that is none of the asset's.
    std::filesystem::path ServedFolder(const KUID& kuid, bool editCopy = false,
                                       std::string* why = nullptr);
    // The asset's config (daemon/assets/folder_config.h) from the folder ServedFolder gives;
    // none, with why when given, when it gives none.
    ACSChunkRef Config(const KUID& kuid, bool editCopy = false, std::string* why = nullptr);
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
    // record names that is missing is refused with advice to run `repairdatabase`; one a
    // step an earlier change still owes needs is refused as in the way (FolderFreeLocked).
    // Each change that moves folders records its moves in the store before it makes them
    // (folder_steps.h); a step it owes once saved that fails leaves the change done, with
    // a warning in warnings (when given) naming the folder, the cause and the way out, and
    // the step stays owed. The steps earlier changes still owe are tried again first, and
    // each that still fails adds its warning too.
    bool OpenForEdit(const KUID& kuid, std::string* why = nullptr,
                     AssetWarnings* warnings = nullptr);
    bool Commit(const KUID& kuid, std::string* why = nullptr, AssetWarnings* warnings = nullptr);
    bool Revert(const KUID& kuid, std::string* why = nullptr, AssetWarnings* warnings = nullptr);
    bool Delete(const KUID& kuid, std::string* why = nullptr,
                std::filesystem::path* keptEdits = nullptr, AssetWarnings* warnings = nullptr);
    // Start-up repair after a kill, first of all, from the store alone: every change a kill
    // cut short is settled (folder_steps.h): one that was not saved is undone, move by move,
    // and one that was saved is finished exactly as it would have been. One text per step
    // that did something, and one per step that still fails.
    std::vector<std::string> FinishSavedChanges();
    // Start-up repair after a kill (asset_table_recovery.cpp), once the changes are settled,
    // in this order: local, editing, trash. Nothing is deleted but the folders a change had
    // given up or a copy cut short (the names of removal of daemon/folders/set_aside_endings.h),
    // whose removal is finished. An installed asset whose folder is missing takes the folder
    // of "local" that no record names and whose config names it (the copy installed last,
    // when there are several). A folder of "local" that no record names and whose config
    // names an asset the table does not know is adopted as that asset; every other folder of
    // a plain name that no record names and no step owed needs is kept in the trash under a
    // name of its own (KeepUnadopted), with why it was not adopted; a folder under a name of
    // setting aside that nothing recorded is left where it is. Answers one text per folder,
    // each written to the start log as soon as its change is saved.
    std::vector<std::string> RecoverLocalFolders();
    // The same for "editing": an edit copy that no record open for editing names is adopted
    // when its config names an asset the table does not know (open for editing only) or an
    // installed asset under that asset's folder name (open for editing again); every other
    // entry is kept in the trash under a name of its own made from "<name>-edited", with why.
    std::vector<std::string> RecoverEditingFolders();
    // The same for the trash: the removals a kill cut short are finished.
    std::vector<std::string> RecoverTrashFolders();
    // Last, the records a store put back from a backup gets wrong are named in the start log:
    // a folder or edit copy missing, which repairdatabase mends. One text each.
    std::vector<std::string> NoteUnmendedRecords();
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
        bool owed = false; // a step an earlier change, or the repair, still owes
    };
    std::vector<Repair> RepairFolders();
    // Trims the trash to the last earlier copy of each folder (daemon/folders/trash_policy.h), as a
    // repair does: how many folders were deleted, and a sentence for each failure (also when
    // the steps owed before it cannot be settled, and nothing is trimmed). settled: the
    // request's RepairFolders has just tried the steps owed, so they are not tried (and
    // logged) again.
    TrashTrim TidyTrash(bool settled = false);
    // An edit-only record; a null KUID takes the next content id of the local user (one is
    // chosen at first need when none was seeded: see LocalUserLocked). Answers the asset's
    // KUID, or null (the cause in why) when it exists already or cannot be written.
    KUID Create(const KUID& kuid, const std::string& name, std::string* why = nullptr,
                AssetWarnings* warnings = nullptr);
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
    // RemovedInTrash, a move recorded in moves (named operation, for the log and the kill
    // points: "delete", "install-over") before it is made; an install over the asset records
    // the placement of its new folder (staged moved to placed) in the same record and makes
    // it first. False with the cause as a sentence, nothing moved; so when a step still owed
    // needs a folder the change would move now or once saved (FoldersFreeLocked).
    bool SetAsideLocked(const AssetRecord& record, const std::string& operation,
                        const std::filesystem::path* staged, const std::filesystem::path& placed,
                        FolderSteps& moves, std::string& error);
    // After it: the steps, saved with the change and run after it (FinishStepsLocked), by
    // which the set-aside folder takes its place among the copies of the asset
    // (AssetFolderName) and an edit copy beside a local folder follows among the edits (the
    // second step, when there is one).
    FolderSteps TrashStepsLocked(const AssetRecord& record, const std::string& operation) const;
    // What the edit copy beside the record's local folder links to, when it is a link (the
    // link's own path when it cannot be read); empty when it is none. The sentence that
    // tells the user such a link was removed with its asset; empty when it is none.
    std::filesystem::path EditLinkTarget(const AssetRecord& record) const;
    std::string EditLinkNote(const AssetRecord& record) const;
    // Where the edits of the record went by the steps' results (empty: it had none).
    std::filesystem::path KeptEditsOf(const AssetRecord& record,
                                      const std::vector<FolderStepResult>& results) const;
    // The trash path a record's own folder is set aside under: "<folder>.removed".
    std::filesystem::path RemovedInTrash(const AssetRecord& record) const;
    // A leftover folder in the way of a move (a folder of an earlier daemon or of the user)
    // is kept in the trash under trashName; false with the cause, nothing moved, when a step
    // an earlier change still owes needs it.
    bool ClearLeftoverLocked(const std::filesystem::path& leftover, const std::string& trashName,
                             std::string& error);
    // Start-up repair steps (asset_table_recovery.cpp), each adding a text per folder, written
    // to the start log at once (NoteLocked).
    void NoteLocked(std::vector<std::string>& changes, const std::string& line);
    // Finishes the removals cut short in folder and notes each folder set aside there that
    // no stored change names (left where it is); a folder a step still owes is the step's.
    void FinishRemovalsLocked(const std::filesystem::path& folder,
                              std::vector<std::string>& changes);
    // Adopts each entry of folder (in location: "local", or empty for "editing") that is not
    // named, not set aside, and whose config names a KUID no record has (or, in "editing",
    // an installed asset not open for editing, under its folder's name), as the rebuild from
    // the folders would; each adopted entry joins named. Every other entry not named gets
    // why in notAdopted.
    void AdoptUnnamedLocked(const std::filesystem::path& folder, const std::string& location,
                            std::set<std::string>& named,
                            std::map<std::string, std::string>& notAdopted,
                            std::vector<std::string>& changes);
    bool AdoptEntryLocked(const std::filesystem::path& entry, const std::string& location,
                          std::string& why, std::vector<std::string>& changes);
    // An installed asset whose folder is missing takes the entry of local not named that
    // holds it, the one placed last; each taken joins named.
    void TakeRestoredFoldersLocked(const std::filesystem::path& local, std::set<std::string>& named,
                                   std::vector<std::string>& changes);
    bool TakeFolderLocked(const KUID& kuid, const std::filesystem::path& entry,
                          std::vector<std::string>& changes);
    void KeepNotAdoptedLocked(const std::filesystem::path& folder,
                              const std::map<std::string, std::string>& notAdopted,
                              std::string (*trashName)(const std::string&), const std::string& what,
                              std::vector<std::string>& changes);
    // The repair names in the start log an installed asset whose folder's config gives it
    // another name than its record (a store put back from before a commit): it reads every
    // config, so a start does not.
    void NoteRenamedLocked(const AssetRecord& record);
    // Where the trash holds a copy of the record's folder, as a note (" (a copy lies in
    // ...)"); empty when it holds none. newest: the trash's NewestTrashCopies.
    std::string TrashCopyNote(const AssetRecord& record,
                              const std::map<std::string, std::filesystem::path>& newest) const;
    // Repair steps (asset_table_repair.cpp).
    void RepairRecordLocked(const KUID& kuid, std::vector<Repair>& repairs);
    // The record of an installed asset brought back from the trash follows that copy: its
    // config (the keywords by the one rule, daemon/assets/keyword_rule.h), and when it is an
    // earlier copy, the flags an install of it gives. Answers the rule's warning when keywords
    // the database was given gave way, else empty.
    std::string FollowCopyLocked(const ACSChunkRef& config, bool earlier, AssetRecord& record);
    // The keywords the record's config gave before it takes another (asset_table_keywords.cpp).
    std::optional<std::string> ConfigKeywordsLocked(const AssetRecord& record) const;
    void RestoreFromTrashLocked(AssetRecord& record, const std::filesystem::path& found,
                                const std::filesystem::path& missing, const ACSChunkRef* config,
                                bool earlier, std::vector<Repair>& repairs);
    void ForgetMissingLocked(const KUID& kuid, const std::filesystem::path& folder,
                             std::vector<Repair>& repairs);
    // Changes the record through change and saves it; when the save fails the record is
    // as it was and why holds the cause.
    template <class Change>
    bool ChangeRecordLocked(const KUID& kuid, Change change, std::string* why);
    bool AddLocked(AssetRecord record, const std::filesystem::path* staged,
                   std::filesystem::path* keptEdits, std::string& error,
                   AssetWarnings* warnings = nullptr);
    // Makes a new edit copy of the record beside its place (".moving"), a copy of source, or
    // a stub config of the record's name when source is empty, recorded before it is made;
    // saves the table through save with the step that renames it into place, and runs that.
    // operation names the change ("edit", "creation"). A copy that cannot take its place is
    // given up by a step saved through unsave, which puts the table back. False with why.
    // The edit of an installed asset and an asset's creation.
    using SaveEditCopy = std::function<bool(FolderSteps* steps, std::string& cause)>;
    bool PlaceEditCopyLocked(const AssetRecord& record, const std::filesystem::path& source,
                             const std::string& operation, const SaveEditCopy& save,
                             const SaveEditCopy& unsave, std::string& why, AssetWarnings* warnings);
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
                          FolderSteps* steps = nullptr);
    bool SaveForgottenLocked(const KUID& kuid, std::string& error, FolderSteps* steps = nullptr);
    bool SaveKUIDStateLocked(const AssetRecord* created, std::string& error,
                             FolderSteps* steps = nullptr);
    bool SaveSettingsLocked(const std::string& section, std::string& error);
    bool SaveAuthorLocked(int32_t id, std::string& error);
    bool SaveUrlLocked(const std::string& url, std::string& error);
    bool SaveLocked(const TableChange& change, std::string& error);
    // The folder changes (asset_table_steps.cpp, folder_steps.h). A change that moves
    // folders records the moves in moves (RecordChangeLocked, which gives it its id) before
    // it makes them (MoveRecordedLocked: the kMovedBefore steps, in order), and, when a move
    // or its save fails, undoes them from where its folders are (AbandonChangeLocked). Its
    // save replaces them with the steps it owes (SaveRecordLocked with those steps under
    // the same id), which FinishStepsLocked runs, storing what is still owed in their
    // place; the results in the steps' order; its warnings (when given) take what is still
    // owed and what the save made older (madeOlder_). MakeMovesLocked records and makes the
    // moves, abandoning them on failure: false with error, a sentence (failure: its start);
    // it moves nothing a step still owed needs (FoldersFreeLocked).
    bool RecordChangeLocked(FolderSteps& moves, std::string& error);
    bool MoveRecordedLocked(FolderSteps& moves, std::string& error);
    bool MoveRecordedStepLocked(FolderSteps& moves, FolderStep& step, std::string& error);
    bool MakeMovesLocked(FolderSteps& moves, const std::string& failure, std::string& error);
    void AbandonChangeLocked(FolderSteps& moves);
    std::vector<FolderStepResult> FinishStepsLocked(FolderSteps& owed, AssetWarnings* warnings);
    // Before a change moves a folder, every change in the store is settled (undone when not
    // saved, finished when saved); each step that still fails adds a warning; false with the
    // cause when the store cannot take what was done, and no change may then move a folder.
    // settled: an earlier change of the same request settled them, so they are not tried
    // again, unless a settling since could not be stored (storeBehind_).
    bool ReadyToMoveLocked(std::string& error, AssetWarnings* warnings = nullptr,
                           bool settled = false);
    // What settling changes did: each step's result (of the last change run), a text per
    // step that did something, a warning per step still owed, and whether a step of the last
    // change run recorded itself as it ran (RecordStepLocked).
    struct StepReport {
        std::vector<FolderStepResult> results;
        std::vector<std::string> done;
        AssetWarnings owed;
        bool recorded = false;
    };
    // The one loop that settles a change: a saved change's steps are run in order, those of
    // one not saved undone, the last first; what is still owed is answered (RunChangeLocked),
    // and stored in place of the change's rows, the lines written to the start log as soon
    // as that is saved (SettleLocked: false with the cause when it cannot be). A change's own
    // steps, run as it is made, log only what fails (logDone false).
    FolderSteps RunChangeLocked(const FolderSteps& change, StepReport& report);
    // Stores the change as it stands while its step i runs (a StepRecorder, folder_steps.h):
    // the steps done so far as left, step i owed as now, the others as they were.
    bool RecordStepLocked(const FolderSteps& change, const FolderSteps& left, size_t i,
                          const std::vector<FolderStep>& now, std::string& error);
    bool SettleLocked(const FolderSteps& change, StepReport& report, std::string& error,
                      bool logDone = true);
    bool SettleChangesLocked(StepReport& report, std::string& error);
    void LogReportLocked(const StepReport& report, size_t doneFrom, size_t owedFrom);
    // The names in place ("local", "editing", "trash") of folders that steps still owed need.
    std::vector<std::string> OwedNamesLocked(const std::string& place) const;
    // The one guard of the names steps still owe: while a step still owes a folder at a name,
    // no change takes, moves or gives up what lies there (a user's folder in the way of a copy
    // the step renames into place, too), and no read serves it as an asset's. OwedPathLocked:
    // the words that say a step a stored change (but except, a change being run) still owes
    // needs the UserData path (that step's folder is in the way), empty when none does.
    // FolderFreeLocked: false, with the refusal in error, when one does; FoldersFreeLocked for
    // every path a step of change needs, PathsFreeLocked for each folder (full paths under
    // UserData).
    std::string OwedPathLocked(const std::string& path,
                               std::optional<int64_t> except = std::nullopt) const;
    bool FolderFreeLocked(const std::string& path, std::string& error) const;
    bool FoldersFreeLocked(const FolderSteps& change, std::string& error) const;
    bool PathsFreeLocked(const std::vector<std::filesystem::path>& folders,
                         std::string& error) const;
    // ServedFolder under the lock: FolderOf, or empty with why when what lies there (when
    // anything does) is a step's.
    std::filesystem::path ServedFolderLocked(const AssetRecord& record, bool editCopy,
                                             std::string& why) const;
    // The change's rows in one transaction: its earlier rows removed, its steps put under
    // its id (a new one when it has none); and the changes kept in memory as written.
    void AttachChangeLocked(FolderSteps* change, TableChange& write);
    void KeepChangesLocked(const TableChange& write);
    // Writes the change to the store; an earlier step still owed that would keep a copy in
    // the trash under a name a step of this change keeps a newer copy under gives its folder
    // up instead, in the same transaction (asset_table_steps.cpp), and says so in the log
    // and in madeOlder_.
    bool WriteChangesLocked(const TableChange& change, std::string& error);
    TableValues ValuesLocked() const;
    // Loading (asset_table_file.cpp): the store read, or made from what an earlier daemon
    // left or from the folders; each adds a line to log for every event the user should
    // know of (start_log.h).
    bool LoadLocked(std::vector<std::string>& log, std::string& error);
    bool MakeStoreLocked(std::vector<std::string>& log, std::string& error);
    bool ReadStoreLocked(std::vector<std::string>& log, std::string& error);
    // The text table and journal of earlier daemons (asset_table_legacy.cpp): read with their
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
    std::map<KUID, int> archiving_;    // archives being made, by asset
    int32_t categoryRule_ = 0;         // the category rule the table's records were filed by
    std::vector<FolderSteps> changes_; // the folder changes in the store, by id
    // What the last write turned from a move into the trash into giving a folder up, as the
    // copy it kept is newer (WriteChangesLocked): told by the change that wrote it, with its
    // steps (FinishStepsLocked).
    AssetWarnings madeOlder_;
    // A settling of steps could not be stored: the store may still owe steps whose folders
    // have moved since, so the next change settles again whatever its request did before.
    bool storeBehind_ = false;
    int64_t nextChangeId_ = 1;
};

// Reads the asset fields of a config soup into record (KUID, names, categories, keywords,
// author, build, description, dependency and obsolete tables).
void ReadAssetConfig(const ACSChunkRef& config, AssetRecord& record);
// What a record that followed a copy took from it, by the fields that changed from before:
// "the asset now has that copy's name and flags", or "the asset's record already matched
// that copy" when none did.
std::string FollowedCopyText(const AssetRecord& before, const AssetRecord& after);
// The record of the folder's config (daemon/assets/folder_config.h) under location ("local"; empty:
// an edit-only asset whose folder is under "editing"), installed or open for editing; false
// with the cause when the folder is not a folder of its own (lstat decides: a link to one
// never becomes an asset's folder), holds no config that reads, or names no KUID.
bool ReadFolderRecord(const std::filesystem::path& folder, const std::string& location,
                      AssetRecord& record, std::string& error);
