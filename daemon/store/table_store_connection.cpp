// Opening the store's connections, running statements on them, and the wait for a lock
// another program holds (its limit and its pause are TableStore's, which tests shorten).
#include "daemon/store/table_store_connection.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"

namespace {

using Milliseconds = std::chrono::milliseconds;

// One pause of the wait; the wait gives up once its pauses add up to the limit.
constexpr Milliseconds kBusyStep{10};

void Sleep(Milliseconds time) {
    std::this_thread::sleep_for(time);
}

std::mutex g_busyLock;
Milliseconds g_busyLimit = TableStore::kBusyWait;
std::function<void(Milliseconds)> g_busyPause = Sleep;

int WaitWhileBusy(void*, int tries) {
    Milliseconds limit;
    std::function<void(Milliseconds)> pause;
    {
        std::lock_guard<std::mutex> hold(g_busyLock);
        limit = g_busyLimit;
        pause = g_busyPause;
    }
    if (kBusyStep * tries >= limit) return 0;
    pause(kBusyStep);
    return 1;
}

} // namespace

void TableStore::SetBusyWait(Milliseconds limit, std::function<void(Milliseconds)> pause) {
    std::lock_guard<std::mutex> hold(g_busyLock);
    g_busyLimit = limit;
    g_busyPause = pause ? std::move(pause) : Sleep;
}

bool OpenConnection(const std::filesystem::path& path, int flags, sqlite3*& db) {
    // SQLite's NOFOLLOW refuses a link anywhere on the path, and SQLite resolves the path
    // before it opens the file: given the folder resolved, the flag refuses exactly a link in
    // the file's own place, at the moment SQLite opens it. A folder that cannot be resolved
    // is left to SQLite, which then names why it cannot open the file.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::canonical(parent, failure);
    const std::filesystem::path resolved = failure ? path : folder / path.filename();
    const int opened =
        sqlite3_open_v2(resolved.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    return opened == SQLITE_OK &&
           sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
           sqlite3_busy_handler(db, WaitWhileBusy, nullptr) == SQLITE_OK;
}

bool FoldLogOnClose(sqlite3* db) {
    return sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr) == SQLITE_OK;
}

bool EmptyLog(sqlite3* db) {
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
           SQLITE_OK;
}

bool Exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

FirstValue First(sqlite3* db, const char* sql) {
    SqliteStatement row(db, sql);
    FirstValue value;
    value.code = row.Step();
    if (value.code != SQLITE_ROW) return value;
    value.text = row.ColumnBlob(0);
    value.number = row.ColumnInt(0);
    return value;
}

bool IsBusy(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}
