// What the store's tests make a store with: a connection of the test's own, as another
// program would hold one, the small records they store, and a store holding the first of
// them.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "daemon/store/table_store.h"

namespace daemon_test {

// A connection of the test's own, as another program would hold one; closing it leaves the
// log as it is (no checkpoint).
class OtherProgram {
  public:
    explicit OtherProgram(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    }
    ~OtherProgram() { sqlite3_close(db_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row sql gives; -1 when it gives none.
    int64_t Number(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        int64_t number = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            number = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return number;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The record of asset <7:content>, installed in local/f<content>.
inline AssetRecord StoreRecord(int32_t content) {
    AssetRecord record;
    record.kuid = KUID(7, content, 0);
    record.location = "local";
    record.folder = "f" + std::to_string(content);
    record.name = "Asset " + std::to_string(content);
    return record;
}

// A store holding record 1, made with the versions given.
inline void MakeStore(const std::string& path,
                      const SchemaVersions& versions = TableStoreVersions()) {
    const AssetRecord record = StoreRecord(1);
    const TableValues values;
    TableChange contents;
    contents.put = {&record};
    contents.values = &values;
    std::string error;
    ASSERT_TRUE(TableStore::Create(path, contents, error, versions)) << error;
}

} // namespace daemon_test
