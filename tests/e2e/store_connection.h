// A connection of a test's own to an installation's asset-table store, as another program
// would hold one: with "BEGIN IMMEDIATE" it keeps the store's write lock until "ROLLBACK",
// so the daemon's changes meet it past their busy wait (KAVDAEMON_BUSY_MS).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace e2e {

// A connection to the store, which never folds its log into it.
struct TestConnection {
    explicit TestConnection(const std::filesystem::path& store) {
        opened = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
                 sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
    }
    ~TestConnection() { sqlite3_close(db); }
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == 0;
    }
    // The first column of the first row; -1 when there is none.
    int64_t Number(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int64_t number = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            number = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return number;
    }

    sqlite3* db = nullptr;
    bool opened = false;
};

} // namespace e2e
