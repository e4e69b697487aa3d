// Opening, checking, making and writing the table store. The store runs in SQLite's
// write-ahead-log mode with full synchronous commits: a commit is one append to
// "kavtable.db-wal" and one flush. While it is open SQLite keeps that log and an index of it
// ("kavtable.db-shm") beside it; closing folds the log back into the store file and removes
// both. Files SQLite makes beside the store take the store file's mode (0600). A store
// another program holds locked is in use, not damaged, and is refused as such.
#include "daemon/table_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/sqlite_statement.h"
#include "daemon/table_store_rows.h"

namespace fs = std::filesystem;

namespace {

// The marks of a store this daemon made: SQLite's application id ("KAVT") and the version
// of its schema.
constexpr int64_t kApplicationId = 0x4B415654;
constexpr int64_t kSchemaVersion = 2;
constexpr mode_t kStoreMode = 0600;

// The settings of every connection.
constexpr const char* kConnectionSettings[] = {"PRAGMA synchronous = FULL"};
// The files SQLite makes beside an open store.
constexpr const char* kOpenCompanions[] = {"-wal", "-shm"};

bool Exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first column of the statement's first row, as text and as a number; the step's code
// (SQLITE_ROW when there is a row) in code.
struct FirstValue {
    std::string text;
    int64_t number = 0;
    int code = SQLITE_ERROR;
};

FirstValue First(sqlite3* db, const char* sql) {
    SqliteStatement row(db, sql);
    FirstValue value;
    value.code = row.Step();
    if (value.code != SQLITE_ROW) return value;
    value.text = row.ColumnBlob(0);
    value.number = row.ColumnInt(0);
    return value;
}

// The statements that take a store of schema version n (from 1) to version n + 1, in one
// transaction each: kSchemaUpgrades[n - 1].
const std::vector<std::string> kSchemaUpgrades[] = {
    {FolderStepsSchema()},
};
static_assert(std::size(kSchemaUpgrades) == kSchemaVersion - 1);

// Why the open store cannot be used; empty when it can. version takes its schema version.
std::string Damage(sqlite3* db, int64_t& version) {
    const FirstValue check = First(db, "PRAGMA quick_check");
    if (check.code != SQLITE_ROW) return "it cannot be read: " + SqliteError(db);
    if (check.text != "ok") return "it is damaged: " + check.text;
    if (First(db, "PRAGMA application_id").number != kApplicationId) {
        return "it is not an asset table";
    }
    version = First(db, "PRAGMA user_version").number;
    if (version < 1 || version > kSchemaVersion) {
        return "it was written by another version of the daemon";
    }
    const FirstValue mode = First(db, "PRAGMA journal_mode = WAL");
    if (mode.code != SQLITE_ROW || mode.text != "wal") {
        return "it cannot log its changes: " + SqliteError(db);
    }
    return {};
}

bool Exists(const fs::path& path) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

void FlushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void RemoveStoreFiles(const fs::path& path) {
    for (const char* ending : {"", "-wal", "-journal", "-shm"})
        ::unlink((path.string() + ending).c_str());
}

std::string Cause(const char* step, const fs::path& path) {
    return std::string("cannot ") + step + " " + path.string() + ": " + std::strerror(errno);
}

bool Configure(sqlite3* db) {
    for (const char* setting : kConnectionSettings)
        if (!Exec(db, setting)) return false;
    return true;
}

bool WriteChange(sqlite3* db, const TableChange& change, std::string& error) {
    if (change.clearSteps && !ClearFolderStepRows(db, error)) return false;
    for (const AssetRecord* record : change.put)
        if (!PutRecordRows(db, *record, error)) return false;
    for (const KUID& kuid : change.forget)
        if (!ForgetRecordRows(db, kuid, error)) return false;
    for (const auto& [section, soup] : change.settings)
        if (!PutSettingsRow(db, section, soup, error)) return false;
    for (const auto& [id, author] : change.authors)
        if (!PutAuthorRow(db, id, author, error)) return false;
    for (const auto& [url, entry] : change.urls)
        if (!PutUrlRow(db, url, entry, error)) return false;
    if (change.values && !PutValueRows(db, *change.values, error)) return false;
    return !change.steps || PutFolderStepRows(db, *change.steps, error);
}

// Runs the change in one transaction; false with the cause, nothing of it kept.
bool Transact(sqlite3* db, const TableChange& change, const std::vector<std::string>& before,
              std::string& error) {
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        error = "cannot begin a change: " + SqliteError(db);
        return false;
    }
    bool done = true;
    for (const std::string& sql : before) {
        if (!done) break;
        done = Exec(db, sql);
        if (!done) error = "cannot make the tables: " + SqliteError(db);
    }
    done = done && WriteChange(db, change, error);
    if (done && !Exec(db, "COMMIT")) {
        error = "cannot commit the change: " + SqliteError(db);
        done = false;
    }
    if (!done && !sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    return done;
}

// Flushes the file to disk; false with the cause.
bool FlushFile(const fs::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fsync(fd) == 0 && ::close(fd) == 0) return true;
    error = Cause("flush", path);
    if (fd >= 0) ::close(fd);
    return false;
}

// Makes the store in the new file at path; false with the cause. Nothing reaches the file
// under its own name before it is whole, so SQLite need not flush while it is made: the
// file is flushed once, closed, before its rename.
bool Fill(const fs::path& path, const TableChange& contents, std::string& error) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool done = opened == SQLITE_OK && Exec(db, "PRAGMA synchronous = OFF") &&
                Exec(db, "PRAGMA journal_mode = WAL") &&
                Exec(db, "PRAGMA application_id = " + std::to_string(kApplicationId)) &&
                Exec(db, "PRAGMA user_version = " + std::to_string(kSchemaVersion));
    if (!done) error = "cannot make the asset table " + path.string() + ": " + SqliteError(db);
    done = done && Transact(db, contents, TableStoreSchema(), error);
    // Closing folds the log into the file and removes the log.
    if (sqlite3_close(db) != SQLITE_OK && done) {
        error = "cannot close the asset table " + path.string();
        done = false;
    }
    return done && FlushFile(path, error);
}

} // namespace

TableStore::~TableStore() {
    sqlite3_close(db_);
}

bool TableStore::Create(const fs::path& path, const TableChange& contents, std::string& error) {
    const fs::path partial = path.string() + ".new";
    RemoveStoreFiles(partial);
    const int fd = ::open(partial.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kStoreMode);
    if (fd < 0 || ::fchmod(fd, kStoreMode) != 0 || ::close(fd) != 0) {
        error = Cause("create", partial);
        if (fd >= 0) ::close(fd);
        RemoveStoreFiles(partial);
        return false;
    }
    if (!Fill(partial, contents, error)) {
        RemoveStoreFiles(partial);
        return false;
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        error = Cause("rename the new asset table to", path);
        RemoveStoreFiles(partial);
        return false;
    }
    FlushFolder(path.parent_path());
    return true;
}

bool TableStore::Open(const fs::path& path, std::string& error) {
    path_ = path;
    const std::string cannotUse = "the asset table " + path.string() + " cannot be used: ";
    if (::chmod(path.c_str(), kStoreMode) != 0) {
        error = Cause("make private", path);
        return false;
    }
    std::vector<fs::path> made;
    for (const char* ending : kOpenCompanions)
        if (!Exists(path.string() + ending)) made.push_back(path.string() + ending);
    const int opened = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    std::string why = opened == SQLITE_OK && Configure(db_)
                          ? Damage(db_, version_)
                          : "it cannot be read: " + SqliteError(db_);
    if (why.empty()) return true;
    const int code = sqlite3_errcode(db_);
    inUse_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    error = inUse_ ? "the asset table " + path.string() + " is in use by another program (" +
                         SqliteError(db_) + "); end it and start again"
                   : cannotUse + why;
    // A store that is refused is left as it was: what its reading made beside it holds
    // nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    for (const fs::path& file : made)
        ::unlink(file.c_str());
    return false;
}

bool TableStore::Read(TableContents& contents, std::string& error) {
    std::string why;
    if (ReadRecordRows(db_, contents.records, why) && ReadOtherRows(db_, contents, why) &&
        (version_ < 2 || ReadFolderStepRows(db_, contents.steps, why))) {
        return true;
    }
    error = "the asset table " + path_.string() + " cannot be used: " + why;
    return false;
}

bool TableStore::Write(const TableChange& change, std::string& error) {
    return Transact(db_, change, {}, error);
}

bool TableStore::Upgrade(std::string& error) {
    for (; version_ < kSchemaVersion; ++version_) {
        std::vector<std::string> steps = kSchemaUpgrades[version_ - 1];
        steps.push_back("PRAGMA user_version = " + std::to_string(version_ + 1));
        if (!Transact(db_, {}, steps, error)) {
            error = "the asset table " + path_.string() +
                    " cannot be brought to the daemon's "
                    "version: " +
                    error;
            return false;
        }
    }
    return true;
}

std::string MoveAsideAdvice(const std::vector<fs::path>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) names += i + 1 == files.size() ? " and " : ", ";
        names += files[i].string();
    }
    return "; nothing was changed. Move " + names +
           " aside: the next start rebuilds the database from the asset folders";
}

bool SetFileAside(const fs::path& file, fs::path& aside, std::string& error) {
    for (int n = 1; n <= 1000; ++n) {
        aside = file.string() + ".old" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (Exists(aside)) continue;
        std::error_code failure;
        fs::rename(file, aside, failure);
        if (!failure) return true;
        error = "cannot set " + file.string() + " aside: " + failure.message();
        return false;
    }
    error = "cannot set " + file.string() + " aside: every name for it is taken";
    return false;
}
