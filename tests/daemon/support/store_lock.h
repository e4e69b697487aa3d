// Another program holding the asset table's store: a second connection that keeps the
// store's write lock while it lives, and a scope in which the daemon's changes meet that
// lock at once instead of after the busy wait.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "daemon/store/table_store.h"

namespace daemon_test {

// A second connection to the store that holds its write lock while it lives, as another
// program would.
class StoreLock {
  public:
    explicit StoreLock(const std::string& store) {
        sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Locked() const { return locked_; }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// While it lives, a change meets another program's lock at once, without the busy wait.
struct NoBusyWait {
    NoBusyWait() { TableStore::SetBusyWait(std::chrono::milliseconds(0)); }
    ~NoBusyWait() { TableStore::SetBusyWait(TableStore::kBusyWait); }
};

} // namespace daemon_test
