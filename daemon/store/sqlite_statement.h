// SqliteStatement: one prepared statement of the daemon's table store (table_store.h), with
// the few bindings and column reads the store uses. Text of any kind is bound and read as a
// blob, so every byte comes back as it went in (SQLite's text type would stop a C string at
// a zero byte and may convert encodings); numbers are 64-bit integers, so no value passes
// through a floating-point column. Every row of the store ends with a sum of its values
// (FNV-1a 64 of each value's type, size and bytes, in column order): SQLite checks its pages
// but not the values in them, and a changed byte in a row must stop the start, as the text
// table's checksum did, rather than name another folder or lose a record.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

class SqliteStatement {
  public:
    // Prepares sql on the connection; Ok() tells whether it could be.
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return statement_ != nullptr; }
    // Parameters count from 1, as in SQLite. A binding that fails is kept: Step then answers
    // its code and runs nothing.
    void BindBlob(int index, std::string_view bytes);
    void BindInt(int index, int64_t value);
    // Binds the sum of the values bound so far (in the order bound) at index.
    void BindSum(int index);
    // SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_MISUSE for a statement that could
    // not be prepared).
    int Step();
    // Step until done; false on an error.
    bool Run();

    // Columns count from 0. Whether the column holds a blob (or, for ColumnIsInt, an
    // integer): a value of another type does not decode.
    bool ColumnIsBlob(int column) const;
    bool ColumnIsInt(int column) const;
    std::string ColumnBlob(int column) const;
    int64_t ColumnInt(int column) const;
    // The column's integer when it holds one within int32_t's range; false otherwise.
    bool ColumnInt32(int column, int32_t& value) const;
    // Whether the column after the first columns holds their sum.
    bool SumMatches(int columns) const;

  private:
    void Bound(int code);

    sqlite3_stmt* statement_ = nullptr;
    int bindCode_ = SQLITE_OK; // the first binding that failed
    std::string bound_;        // the values bound so far, as the sum reads them
};

// The connection's last error as a sentence fragment: "<SQLite's text> (code <n>)", with the
// system's cause for a file that cannot be opened or read ("unable to open database file
// (code 14: Permission denied)").
std::string SqliteError(sqlite3* db);
// A step of a change that failed: error takes "cannot <step>: <the connection's last
// error>". Always false.
bool Failed(sqlite3* db, const char* step, std::string& error);
