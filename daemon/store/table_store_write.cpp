// Making and writing the table store. The store runs in SQLite's write-ahead-log mode with
// full synchronous commits: a commit is one append to "kavtable.db-wal" and one flush.
// While it is open SQLite keeps that log and an index of it ("kavtable.db-shm") beside it;
// closing the daemon's connection folds the log back into the store file and removes both.
// Files SQLite makes beside the store take the store file's mode (0600). A commit that fails
// while SQLite writes its frames empties the log into the store, so none of those frames
// lies after the frames SQLite keeps (wal_frames.h). Also the setting aside of a file no
// start may read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/folders/file_system.h"
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"
#include "daemon/store/table_store_connection.h"
#include "daemon/store/table_store_refusal.h"
#include "daemon/store/table_store_rows.h"
#include "foundation/files/flush_path.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kStoreMode = 0600;

void RemoveStoreFiles(const fs::path& path) {
    for (const char* ending : {"", "-wal", "-journal", "-shm"})
        ::unlink((path.string() + ending).c_str());
}

std::string Cause(const char* step, const fs::path& path) {
    return std::string("cannot ") + step + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteChange(sqlite3* db, int64_t version, const TableChange& change, std::string& error) {
    for (int64_t id : change.dropChanges)
        if (!DropFolderChangeRows(db, id, error)) return false;
    for (const AssetRecord* record : change.put)
        if (!PutRecordRows(db, version, *record, error)) return false;
    for (const KUID& kuid : change.forget)
        if (!ForgetRecordRows(db, version, kuid, error)) return false;
    for (const auto& [section, soup] : change.settings)
        if (!PutSettingsRow(db, section, soup, error)) return false;
    for (const auto& [id, author] : change.authors)
        if (!PutAuthorRow(db, id, author, error)) return false;
    for (const auto& [url, entry] : change.urls)
        if (!PutUrlRow(db, url, entry, error)) return false;
    if (change.values && !PutValueRows(db, *change.values, error)) return false;
    for (const FolderSteps* steps : change.putChanges)
        if (!PutFolderChangeRows(db, *steps, error)) return false;
    return true;
}

// A step of the change on the store failed: another program's lock held past the busy
// wait is refused as the start refuses it; anything else names the step. Always false.
bool ChangeFailed(sqlite3* db, const fs::path& store, const char* step, std::string& error) {
    if (!IsBusy(db)) return Failed(db, step, error);
    error = InUseRefusal(store, SqliteError(db));
    return false;
}

// Runs the change in one transaction on the store of the schema version given; false with the
// cause, nothing of it kept.
bool Transact(sqlite3* db, const fs::path& store, int64_t version, const TableChange& change,
              std::string& error) {
    if (!Exec(db, "BEGIN IMMEDIATE")) return ChangeFailed(db, store, "begin a change", error);
    bool done = WriteChange(db, version, change, error);
    const bool commitFailed = done && !Exec(db, "COMMIT");
    if (commitFailed) done = ChangeFailed(db, store, "commit the change", error);
    // A rollback that fails leaves SQLite to roll the change back when the store next opens.
    if (!done && !sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    // A commit that failed while SQLite wrote its frames (a full disk) leaves those it wrote
    // after the frames SQLite keeps, where the next change's frames would have them after
    // them (wal_frames.h): the log is emptied into the store when it can be, else they stay
    // until the log starts again or the daemon ends.
    if (commitFailed) EmptyLog(db);
    return done;
}

// Makes the store in the new file at path; false with the cause. Nothing reaches the file
// under its own name before it is whole, so SQLite need not flush while it is made: the
// file is flushed once, closed, before its rename.
bool Fill(const fs::path& path, const TableChange& contents, const SchemaVersions& versions,
          std::string& error) {
    sqlite3* db = nullptr;
    bool done = OpenConnection(path, SQLITE_OPEN_READWRITE, db) && FoldLogOnClose(db) &&
                Exec(db, "PRAGMA synchronous = OFF") && Exec(db, "PRAGMA journal_mode = WAL") &&
                Exec(db, "PRAGMA application_id = " + std::to_string(kTableStoreApplicationId));
    std::string why;
    done = done && UpgradeSchema(db, 0, versions, why);
    if (!done)
        error = "cannot write " + path.string() + ": " + (why.empty() ? SqliteError(db) : why);
    done = done && Transact(db, path, static_cast<int64_t>(versions.size()), contents, error);
    // Closing folds the log into the file and removes the log.
    if (sqlite3_close(db) != SQLITE_OK && done) {
        error = "cannot close " + path.string() + ": " + SqliteError(db);
        done = false;
    }
    return done && FlushPath(path, error);
}

} // namespace

bool TableStore::Create(const fs::path& path, const TableChange& contents, std::string& error,
                        const SchemaVersions& versions) {
    const fs::path partial = path.string() + ".new";
    RemoveStoreFiles(partial);
    const int fd =
        ::open(partial.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, kStoreMode);
    if (fd < 0 || ::fchmod(fd, kStoreMode) != 0 || ::close(fd) != 0) {
        error = Cause("create", partial);
        if (fd >= 0) ::close(fd);
        RemoveStoreFiles(partial);
        return false;
    }
    if (!Fill(partial, contents, versions, error)) {
        RemoveStoreFiles(partial);
        return false;
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        error = Cause("rename the new asset table to", path);
        RemoveStoreFiles(partial);
        return false;
    }
    // The store's name must last before anything is set aside for it (the earlier daemon's
    // table, which is still in charge until then).
    if (FlushFolder(path.parent_path(), error)) return true;
    RemoveStoreFiles(path);
    return false;
}

bool TableStore::Write(const TableChange& change, std::string& error) {
    return Transact(db_, path_, KnownVersion(), change, error);
}

bool SetFileAside(const fs::path& file, fs::path& aside, std::string& error) {
    for (int n = 1; n <= 1000; ++n) {
        aside = file.string() + ".old" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (PathExists(aside)) continue;
        std::error_code failure;
        fs::rename(file, aside, failure);
        if (!failure) return true;
        error = "cannot set " + file.string() + " aside: " + failure.message();
        return false;
    }
    error = "cannot set " + file.string() + " aside: every name for it is taken";
    return false;
}
