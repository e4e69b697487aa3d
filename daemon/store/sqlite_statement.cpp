// The prepared statement wrapper; every failure is left to the caller through the codes.
#include "daemon/store/sqlite_statement.h"

#include <cstring>

#include "foundation/streams/little_endian.h"
#include "foundation/text/fnv1a.h"

namespace {

// A value as the row sum reads it: its type, its size (or the number) and its bytes.
void AddValue(std::string& row, char type, uint64_t word, std::string_view bytes = {}) {
    uint8_t field[8];
    StoreLittleEndian(word, field, sizeof field);
    row += type;
    row.append(reinterpret_cast<const char*>(field), sizeof field);
    row += bytes;
}

int64_t Sum(const std::string& row) {
    return static_cast<int64_t>(Fnv1a64(row));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

// Finalizing answers the last step's code again, which Step has answered already.
SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob is bound from a non-null pointer, so it is stored as a blob and
    // not as NULL.
    static const char kNothing = 0;
    Bound(sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kNothing : bytes.data(),
                              bytes.size(), SQLITE_TRANSIENT));
    AddValue(bound_, 'b', bytes.size(), bytes);
}

void SqliteStatement::BindInt(int index, int64_t value) {
    Bound(sqlite3_bind_int64(statement_, index, value));
    AddValue(bound_, 'i', static_cast<uint64_t>(value));
}

void SqliteStatement::BindSum(int index) {
    Bound(sqlite3_bind_int64(statement_, index, Sum(bound_)));
}

void SqliteStatement::Bound(int code) {
    if (bindCode_ == SQLITE_OK) bindCode_ = code;
}

int SqliteStatement::Step() {
    if (!statement_) return SQLITE_MISUSE;
    return bindCode_ == SQLITE_OK ? sqlite3_step(statement_) : bindCode_;
}

bool SqliteStatement::Run() {
    int code = Step();
    while (code == SQLITE_ROW)
        code = Step();
    return code == SQLITE_DONE;
}

bool SqliteStatement::ColumnIsBlob(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_BLOB;
}

bool SqliteStatement::ColumnIsInt(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

std::string SqliteStatement::ColumnBlob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!bytes || size <= 0) return {};
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::ColumnInt32(int column, int32_t& value) const {
    if (!ColumnIsInt(column)) return false;
    const int64_t number = ColumnInt(column);
    if (number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<int32_t>(number);
    return true;
}

bool SqliteStatement::SumMatches(int columns) const {
    std::string row;
    for (int column = 0; column < columns; ++column) {
        if (ColumnIsBlob(column)) {
            const std::string bytes = ColumnBlob(column);
            AddValue(row, 'b', bytes.size(), bytes);
        } else if (ColumnIsInt(column)) {
            AddValue(row, 'i', static_cast<uint64_t>(ColumnInt(column)));
        } else {
            return false;
        }
    }
    return ColumnIsInt(columns) && ColumnInt(columns) == Sum(row);
}

std::string SqliteError(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    // SQLite keeps the system's error of a failed read, write or open, and its own text
    // does not name it.
    const bool system = (code & 0xff) == SQLITE_IOERR || code == SQLITE_CANTOPEN;
    const int cause = system ? sqlite3_system_errno(db) : 0;
    return std::string(sqlite3_errmsg(db)) + " (code " + std::to_string(code) +
           (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string()) + ")";
}

bool Failed(sqlite3* db, const char* step, std::string& error) {
    error = std::string("cannot ") + step + ": " + SqliteError(db);
    return false;
}
