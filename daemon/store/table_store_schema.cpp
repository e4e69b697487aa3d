// The schema's versions and the upgrade through them.
#include "daemon/store/table_store_schema.h"

#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store_connection.h"
#include "daemon/store/table_store_rows.h"

const SchemaVersions& TableStoreVersions() {
    static const SchemaVersions versions = {
        // 1: the records and their local data, settings sections, authors, URLs, values.
        TableStoreSchema(),
        // 2: the folder steps a saved change still owes (folder_steps.h).
        {FolderStepsSchema()},
        // 3: every folder change, recorded before its first move (folder_steps.h).
        {FolderChangesSchema()},
        // 4: the keywords of the config each record last took, which the keyword rule
        // compares a new config's with (a record of an earlier version has none).
        {ConfigKeywordsSchema()},
    };
    return versions;
}

bool UpgradeSchema(sqlite3* db, int64_t from, const SchemaVersions& versions, std::string& error) {
    for (int64_t version = from + 1; version <= static_cast<int64_t>(versions.size()); ++version) {
        const std::string name = "version " + std::to_string(version);
        if (!Exec(db, "BEGIN IMMEDIATE")) {
            error = "cannot begin its upgrade to " + name + ": " + SqliteError(db);
            return false;
        }
        bool done = true;
        for (const std::string& sql : versions[static_cast<size_t>(version - 1)])
            done = done && Exec(db, sql);
        done = done && Exec(db, "PRAGMA user_version = " + std::to_string(version)) &&
               Exec(db, "COMMIT");
        if (done) continue;
        error = "cannot upgrade it to " + name + ": " + SqliteError(db);
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}
