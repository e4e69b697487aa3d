// The rows of the folder steps a saved change still owes (folder_steps.h): one row each, in
// the order they are run, with the change they belong to. Written in the transaction that
// saves the change, cleared once the steps are run.
#include "daemon/sqlite_statement.h"
#include "daemon/table_store_rows.h"

namespace {

// Decodes one row into a step and appends it to changes, grouping only adjacent rows: consecutive
// rows of changes A, A, B give two groups (A with two steps, B with one), while A, B, A would give
// three.
bool ReadStepRow(const SqliteStatement& row, std::vector<FolderSteps>& changes) {
    // The columns must have the types the schema gives them; any mismatch makes the caller's whole
    // read fail.
    if (!row.SumMatches(4) || !row.ColumnIsBlob(0) || !row.ColumnIsInt(1) || !row.ColumnIsBlob(2) ||
        !row.ColumnIsBlob(3))
        return false;
    const int64_t action = row.ColumnInt(1);
    // The column is 64-bit, so the range is checked before the narrowing cast; otherwise
    // 4294967296 would wrap to 0.
    if (action < INT32_MIN || action > INT32_MAX) return false;
    FolderStep step;
    step.action = static_cast<FolderStepAction>(action);
    step.source = row.ColumnBlob(2);
    step.target = row.ColumnBlob(3);
    if (!IsUsableFolderStep(step)) return false;
    const std::string change = row.ColumnBlob(0);
    if (changes.empty() || changes.back().change != change) changes.push_back({change, {}});
    changes.back().steps.push_back(std::move(step));
    return true;
}

} // namespace

std::string FolderStepsSchema() {
    return "CREATE TABLE folder_steps(id INTEGER PRIMARY KEY NOT NULL, change BLOB NOT NULL, "
           "action INTEGER NOT NULL, source BLOB NOT NULL, target BLOB NOT NULL, "
           "sum INTEGER NOT NULL)";
}

// Adds one row per step, all carrying steps.change; an empty list inserts nothing and returns
// true. It stops at the first failed insert, and rows this call already inserted are not removed
// here.
bool PutFolderStepRows(sqlite3* db, const FolderSteps& steps, std::string& error) {
    for (const FolderStep& step : steps.steps) {
        SqliteStatement row(db, "INSERT INTO folder_steps(change, action, source, target, sum) "
                                "VALUES(?1, ?2, ?3, ?4, ?5)");
        row.BindBlob(1, steps.change);
        row.BindInt(2, static_cast<int32_t>(step.action));
        row.BindBlob(3, step.source);
        row.BindBlob(4, step.target);
        row.BindSum(5);
        if (!row.Run()) return Failed(db, "store the folder steps", error);
    }
    return true;
}

bool ClearFolderStepRows(sqlite3* db, std::string& error) {
    SqliteStatement rows(db, "DELETE FROM folder_steps");
    // The || short-circuit means Failed is only called when the delete fails, and its result
    // becomes the return value.
    return rows.Run() || Failed(db, "clear the folder steps", error);
}

// Rows come back in id order, which is insert order, so each change's steps stay adjacent and in
// run order for ReadStepRow's grouping; changes is appended to, not cleared.
bool ReadFolderStepRows(sqlite3* db, std::vector<FolderSteps>& changes, std::string& why) {
    SqliteStatement row(db, "SELECT change, action, source, target, sum FROM folder_steps "
                            "ORDER BY id");
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        if (!ReadStepRow(row, changes)) {
            why = "a row of its folder steps does not decode";
            return false;
        }
    }
    // The loop ends on any code other than SQLITE_ROW, and only SQLITE_DONE means every row was
    // read.
    if (code == SQLITE_DONE) return true;
    why = "cannot read its folder steps: " + SqliteError(db);
    return false;
}
