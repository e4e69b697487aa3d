// TableStore: the asset table's file, "UserData/kavtable.db", an SQLite database. It holds
// the records (one row each, their local data in rows of their own), the settings
// sections, the authors, the URL map and the table's few values, every text as the bytes it
// was given and every number exactly (daemon/README.md, "The table file", says why SQLite
// and how the file is kept). Each change is one transaction of the rows it touches, so a
// change costs the same however large the library; a commit is on disk before Write
// answers, and a kill at any instant leaves every change that was answered.
// A store is only ever made whole at another name and renamed into place (Create), so the
// file under its own name is always one the daemon finished writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "daemon/asset_table.h"
#include "daemon/folder_steps.h"

struct sqlite3;

inline constexpr const char* kTableStoreName = "kavtable.db";

// The end of the refusal of a damaged table: "; nothing was changed. Move <the files> aside:
// the next start rebuilds the database from the asset folders".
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

// What one transaction writes: the folder steps of earlier changes cleared, records put
// (their new state, local data included) or forgotten, settings sections, authors and URLs
// put, the values when given, and the folder steps the change still owes once saved.
struct TableChange {
    bool clearSteps = false;
    std::vector<const AssetRecord*> put;
    std::vector<KUID> forget;
    std::vector<std::pair<std::string, ACSChunkRef>> settings;
    std::vector<std::pair<int32_t, AssetAuthor>> authors;
    std::vector<std::pair<std::string, UrlEntry>> urls;
    const TableValues* values = nullptr;
    const FolderSteps* steps = nullptr;
};

// Everything a store holds; the records in the order they were first stored.
struct TableContents {
    std::vector<AssetRecord> records;
    std::vector<std::pair<std::string, ACSChunkRef>> settings;
    std::vector<std::pair<int32_t, AssetAuthor>> authors;
    std::vector<std::pair<std::string, UrlEntry>> urls;
    TableValues values;
    std::vector<FolderSteps> steps; // of changes saved whose folder steps a kill cut short
};

// A damaged or edited table must not point the folder moves outside "UserData": a record is
// usable only with a KUID, a known location and a plain folder name.
bool IsUsableRecord(const AssetRecord& record);

class TableStore {
  public:
    TableStore() = default;
    ~TableStore();
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // Makes the store file path, which must not exist, holding contents (its values
    // required), written and flushed to disk; the file is readable and writable by its owner
    // only. False with the cause; what was made of the file is then removed.
    static bool Create(const std::filesystem::path& path, const TableChange& contents,
                       std::string& error);
    // Opens an existing store and checks it (SQLite's quick check, the store's own marks);
    // its mode is made 0600. False with the cause when it is damaged, not a store, or in use
    // by another program (InUse): nothing is then written to it.
    bool Open(const std::filesystem::path& path, std::string& error);
    bool InUse() const { return inUse_; }
    // Reads the whole store; false with the cause when a row does not decode.
    bool Read(TableContents& contents, std::string& error);
    // One transaction; false with the cause, the store then as it was.
    bool Write(const TableChange& change, std::string& error);
    // Brings a store of an earlier schema version, read whole, to the daemon's, one
    // transaction per version; false with the cause, the store then of the version reached.
    bool Upgrade(std::string& error);

  private:
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    bool inUse_ = false;
    int64_t version_ = 0; // the store's schema version
};
