// The versions of the table store's schema, one row each, and the upgrade that takes a store
// from one to the next. A store's version is SQLite's user_version. Row N holds the
// statements that make version N from version N - 1: the first makes the tables of an
// empty store, so a new store is made by the same rows as an older one is upgraded by. A
// change of the schema is one more row (daemon/README.md, "The table file", says how).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

// The application id that marks the daemon's stores ("KAVT").
inline constexpr int64_t kTableStoreApplicationId = 0x4B415654;

// The statements that make one version from the one before.
using SchemaVersion = std::vector<std::string>;
using SchemaVersions = std::vector<SchemaVersion>;

// Every version of the schema this daemon knows, in order; the last is the one it writes.
const SchemaVersions& TableStoreVersions();

// Takes the store from version from to the last of versions, each version in a transaction
// of its own that also sets user_version; false with the cause, the store then at the last
// version it reached whole.
bool UpgradeSchema(sqlite3* db, int64_t from, const SchemaVersions& versions, std::string& error);
