// The connections of the table store (table_store.h) and the few statements run on them
// whole. A connection never folds the log into the store when it closes until the store is
// found whole and the daemon takes it (FoldLogOnClose), so a store that is refused keeps
// its bytes and its log. Every connection waits through one busy handler for a lock another
// program holds, up to TableStore's busy wait, in short steps, instead of failing at once.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

// Opens a connection to the store with flags (SQLITE_OPEN_READONLY or
// SQLITE_OPEN_READWRITE); false when it cannot be opened (db may then hold the error). A
// store that is a link is not opened (SQLITE_CANTOPEN_SYMLINK); the folders above it may be
// links. The files SQLite keeps beside it (its log, the log's index, a rollback journal) it
// opens never through a link.
bool OpenConnection(const std::filesystem::path& path, int flags, sqlite3*& db);
// From now on the connection folds the log into the store when it closes, as the last
// connection of a store in use should; false when SQLite refuses the setting.
bool FoldLogOnClose(sqlite3* db);
// Folds the log into the store and empties the log file (a checkpoint that truncates it), so
// the next change starts a log of new salts in an empty file; false when SQLite cannot, as
// when another program reads the store past the busy wait.
bool EmptyLog(sqlite3* db);

bool Exec(sqlite3* db, const std::string& sql);

// The first column of the statement's first row, as text and as a number; the step's code
// (SQLITE_ROW when there is a row) in code.
struct FirstValue {
    std::string text;
    int64_t number = 0;
    int code = SQLITE_ERROR;
};
FirstValue First(sqlite3* db, const char* sql);

// Whether the connection's last error is a lock another program holds.
bool IsBusy(sqlite3* db);
