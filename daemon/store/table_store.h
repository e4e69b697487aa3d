// TableStore: the asset table's file, "UserData/kavtable.db", an SQLite database. It holds
// the records (one row each, their local data in rows of their own), the settings
// sections, the authors, the URL map and the table's few values, every text as the bytes it
// was given and every number exactly (daemon/README.md, "The table file", says why SQLite
// and how the file is kept). Each change is one transaction of the rows it touches, so a
// change costs the same however large the library; a commit is on disk before Write
// answers, and a kill at any instant leaves every change that was answered.
// A store is only ever made whole at another name and renamed into place (Create), so the
// file under its own name is always one the daemon finished writing. An existing store is
// read whole before anything is written to it or folded into it (Open, then Read), so one
// that is refused keeps its bytes and its log.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/folders/folder_steps.h"
#include "daemon/store/asset_record.h"
#include "daemon/store/table_store_schema.h"
#include "foundation/files/database_files.h"

struct sqlite3;

inline constexpr const char* kTableStoreName = kAssetStoreName;

// The end of the refusal of a damaged table: "; nothing was changed. Move <the files> aside:
// the next start rebuilds the database from the asset folders" (table_store_refusal.cpp).
std::string MoveAsideAdvice(const std::vector<std::filesystem::path>& files);
// Renames file to the first free name of "<file>.old", "<file>.old.2", ..., names no start
// reads; aside takes the name. False with the cause.
bool SetFileAside(const std::filesystem::path& file, std::filesystem::path& aside,
                  std::string& error);

// The values of the table besides its rows of records, settings, authors and URLs.
struct TableValues {
    int32_t localUser = -1;
    int32_t nextContent = 1;
    std::string builds;
    int32_t categoryRule = 0; // the category rule the records were filed by
};

// What one transaction writes: the rows of folder changes removed (by id), records put
// (their new state, local data included) or forgotten, settings sections, authors and URLs
// put, the values when given, and folder changes put under their ids (what a change is about
// to move, or the steps it still owes once saved).
struct TableChange {
    std::vector<int64_t> dropChanges;
    std::vector<const AssetRecord*> put;
    std::vector<KUID> forget;
    std::vector<std::pair<std::string, ACSChunkRef>> settings;
    std::vector<std::pair<int32_t, AssetAuthor>> authors;
    std::vector<std::pair<std::string, UrlEntry>> urls;
    const TableValues* values = nullptr;
    std::vector<const FolderSteps*> putChanges;
};

// Everything a store holds; the records in the order they were first stored.
struct TableContents {
    std::vector<AssetRecord> records;
    std::vector<std::pair<std::string, ACSChunkRef>> settings;
    std::vector<std::pair<int32_t, AssetAuthor>> authors;
    std::vector<std::pair<std::string, UrlEntry>> urls;
    TableValues values;
    std::vector<FolderSteps> changes; // folder changes not finished, in the order made
};

// A damaged or edited table must not point the folder moves outside "UserData": a record is
// usable only with a KUID, a known location and a plain folder name.
bool IsUsableRecord(const AssetRecord& record);

class TableStore {
  public:
    // How long a change waits for a lock another program holds on the store before it fails.
    static constexpr std::chrono::milliseconds kBusyWait{5000};

    // The schema's versions, the last the one this store writes: the daemon's own unless a
    // test gives others.
    explicit TableStore(const SchemaVersions& versions = TableStoreVersions())
        : versions_(&versions) {}
    ~TableStore();
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // Makes the store file path, which must not exist, holding contents (its values
    // required), written and flushed to disk; the file is readable and writable by its owner
    // only. False with the cause; what was made of the file is then removed.
    static bool Create(const std::filesystem::path& path, const TableChange& contents,
                       std::string& error, const SchemaVersions& versions = TableStoreVersions());
    // Opens an existing store and checks it without writing to it: its files are plain files
    // of one name (never a link, a hard link, a named pipe or anything else, refused by name
    // before any is opened; the folders above may be links) of the user the daemon runs as,
    // its log holds no damage that would take back an answered change (wal_frames.h), it passes
    // SQLite's quick check, and it bears the store's marks (its application id and a schema
    // version this daemon knows). A change another program left unfinished in a rollback
    // journal is rolled back on a copy, which is what is checked and read
    // (table_store_rollback.cpp). False with the refusal, a line for the user: the cause, that
    // nothing was changed, and what to do (table_store_refusal.h; moving the store aside only
    // for damage); what the reading made beside the store is then removed.
    bool Open(const std::filesystem::path& path, std::string& error);
    // Reads the whole store. Once every row decodes the store is whole, and the daemon's:
    // only then are its files made 0600, another program's unfinished change rolled back in
    // it, the store switched to its log when it was not, its log folded into it and emptied
    // when the log holds anything after the frames SQLite keeps, upgraded when its schema is
    // older (and read again), and left to fold its log into the store when it closes; a torn
    // tail of the log, dropped, is noted in the start log (start_log.h). False with the
    // refusal, as Open.
    bool Read(TableContents& contents, std::string& error);
    // One transaction; false with the cause, the store then as it was (another program's
    // lock held past the busy wait refused as at the start, InUseRefusal).
    bool Write(const TableChange& change, std::string& error);
    // A setting of the store's connection as SQLite answers "PRAGMA <name>" ("journal_mode"
    // is "wal"; "synchronous" is "2", FULL).
    std::string Setting(const std::string& name);

    // How long changes wait for another program's lock (kBusyWait unless set: tests and the
    // daemon's --busy-ms shorten it) and what a pause of the wait does (a sleep unless a test
    // gives another); for every store of the process.
    static void SetBusyWait(std::chrono::milliseconds limit,
                            std::function<void(std::chrono::milliseconds)> pause = {});

  private:
    int64_t KnownVersion() const { return static_cast<int64_t>(versions_->size()); }
    // Refuses the store: error takes the refusal (its cause and advice), the connection is
    // closed without folding the log, and what the reading made beside the store is removed.
    // Always false.
    bool Refuse(const std::string& refusal, std::string& error);
    // The store is damaged: the refusal advises to move its files aside.
    bool RefuseDamaged(const std::string& why, std::string& error);
    // A failure that is not damage (a permission, an I/O error): the cause, and that nothing
    // was changed, with no advice that would lose what only the table holds.
    bool RefuseFailed(const std::string& why, std::string& error);
    // A step of the reading failed, told by the connection's last code: another program's
    // lock (in use), SQLite's word for damage (SQLITE_CORRUPT, SQLITE_NOTADB), any other
    // failure of SQLite's (RefuseFailed), or none, when a row read did not decode (damage).
    bool RefuseUnread(const std::string& why, std::string& error);
    bool CheckFiles(std::string& error);
    // Gives the store's files their owner's mode (0600), once it is found whole.
    bool MakeFilesPrivate(std::string& error);
    bool CheckLog(std::string& error);
    bool CheckMarks(std::string& error);
    // The store's rollback journal holds a change another program left unfinished, which a
    // reading connection cannot roll back: the store and its journal are copied, the change
    // rolled back on the copy, and the copy opened for reading in the store's place
    // (table_store_rollback.cpp).
    bool ReadRolledBackCopy(std::string& error);
    // Removes the copy and what SQLite made beside it.
    void RemoveCopy();
    // Makes the store, found whole, the daemon's: a connection that writes, which writes a
    // change's frames to the log only at its commit, the log (emptied when it holds anything
    // after the frames SQLite keeps), the schema's upgrades.
    bool Take(std::string& error);
    std::string CannotUse() const;

    const SchemaVersions* versions_;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    int64_t version_ = 0;
    // The store's files before it was opened (what a refusal names), and the files beside
    // it its reading may make (what a refusal removes).
    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> made_;
    // The rolled-back copy being read, when there is one.
    std::filesystem::path copy_;
    // The start log's line for a torn tail of the log, written once the store is taken.
    std::string tornTail_;
    // The log holds something after the frames SQLite keeps: it is folded into the store and
    // emptied once the store is taken, before anything is written (wal_frames.h).
    bool emptyLog_ = false;
};
