// The rows of the folder changes (folder_steps.h). From schema version 3 each change's steps
// are rows of "folder_changes" under the change's id, in the order they are run: written
// before the change moves a folder, replaced by the steps it owes in the transaction that
// saves it, and replaced by what is still owed (or removed) once they are run. Version 2
// kept only the steps of saved changes, in "folder_steps": rows a store of that version
// left are read as saved changes under id 0, and removed together once run.
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store_rows.h"

namespace {

// The step of a row's action, source and target columns (from the first given); false when
// they do not decode into a usable step.
bool ReadStep(const SqliteStatement& row, int first, FolderStep& step) {
    int32_t action = 0;
    if (!row.ColumnInt32(first, action) || !row.ColumnIsBlob(first + 1) ||
        !row.ColumnIsBlob(first + 2))
        return false;
    step.action = static_cast<FolderStepAction>(action);
    step.source = row.ColumnBlob(first + 1);
    step.target = row.ColumnBlob(first + 2);
    return IsUsableFolderStep(step);
}

// Adds the step to the change of that id and text, a new one unless it is the last.
void AddStep(std::vector<FolderSteps>& changes, int64_t id, const std::string& change,
             FolderStep step) {
    if (changes.empty() || changes.back().id != id || changes.back().change != change)
        changes.push_back({id, change, {}});
    changes.back().steps.push_back(std::move(step));
}

bool ReadEarlierStepRow(const SqliteStatement& row, std::vector<FolderSteps>& changes) {
    FolderStep step;
    if (!row.SumMatches(4) || !row.ColumnIsBlob(0) || !ReadStep(row, 1, step) ||
        IsBeforeSave(step.action))
        return false;
    AddStep(changes, 0, row.ColumnBlob(0), std::move(step));
    return true;
}

bool ReadChangeRow(const SqliteStatement& row, std::vector<FolderSteps>& changes) {
    FolderStep step;
    if (!row.SumMatches(5) || !row.ColumnIsInt(0) || row.ColumnInt(0) <= 0 ||
        !row.ColumnIsBlob(1) || !ReadStep(row, 2, step))
        return false;
    AddStep(changes, row.ColumnInt(0), row.ColumnBlob(1), std::move(step));
    return true;
}

// Reads every row of sql through read; false with why when one does not decode.
template <class Read>
bool ReadRows(sqlite3* db, const char* sql, Read read, std::vector<FolderSteps>& changes,
              std::string& why) {
    SqliteStatement row(db, sql);
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        if (!read(row, changes)) {
            why = "a row of its folder steps does not decode";
            return false;
        }
    }
    if (code == SQLITE_DONE) return true;
    why = "cannot read its folder steps: " + SqliteError(db);
    return false;
}

} // namespace

std::string FolderStepsSchema() {
    return "CREATE TABLE folder_steps(id INTEGER PRIMARY KEY NOT NULL, change BLOB NOT NULL, "
           "action INTEGER NOT NULL, source BLOB NOT NULL, target BLOB NOT NULL, "
           "sum INTEGER NOT NULL)";
}

std::string FolderChangesSchema() {
    return "CREATE TABLE folder_changes(id INTEGER PRIMARY KEY NOT NULL, "
           "change_id INTEGER NOT NULL, change BLOB NOT NULL, action INTEGER NOT NULL, "
           "source BLOB NOT NULL, target BLOB NOT NULL, sum INTEGER NOT NULL)";
}

bool PutFolderChangeRows(sqlite3* db, const FolderSteps& change, std::string& error) {
    for (const FolderStep& step : change.steps) {
        SqliteStatement row(db, "INSERT INTO folder_changes(change_id, change, action, source, "
                                "target, sum) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        row.BindInt(1, change.id);
        row.BindBlob(2, change.change);
        row.BindInt(3, static_cast<int32_t>(step.action));
        row.BindBlob(4, step.source);
        row.BindBlob(5, step.target);
        row.BindSum(6);
        if (!row.Run()) return Failed(db, "store the folder steps", error);
    }
    return true;
}

bool DropFolderChangeRows(sqlite3* db, int64_t id, std::string& error) {
    if (id == 0) {
        SqliteStatement rows(db, "DELETE FROM folder_steps");
        return rows.Run() || Failed(db, "clear the folder steps", error);
    }
    SqliteStatement rows(db, "DELETE FROM folder_changes WHERE change_id = ?1");
    rows.BindInt(1, id);
    return rows.Run() || Failed(db, "clear the folder steps", error);
}

bool ReadFolderChangeRows(sqlite3* db, int64_t version, std::vector<FolderSteps>& changes,
                          std::string& why) {
    if (version >= 2 &&
        !ReadRows(db, "SELECT change, action, source, target, sum FROM folder_steps ORDER BY id",
                  ReadEarlierStepRow, changes, why))
        return false;
    return version < 3 || ReadRows(db,
                                   "SELECT change_id, change, action, source, target, sum FROM "
                                   "folder_changes ORDER BY id",
                                   ReadChangeRow, changes, why);
}
