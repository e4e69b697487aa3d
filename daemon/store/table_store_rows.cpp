// The rows of the table store besides the records: settings sections, authors, URLs and
// the table's values, and the binary form its soups are kept in.
#include "daemon/store/table_store_rows.h"

#include "daemon/store/sqlite_statement.h"
#include "foundation/soup/binary_file.h"
#include "foundation/soup/binary_writer.h"
#include "foundation/streams/buffer_stream.h"

namespace {

// The names of the value rows.
constexpr const char* kLocalUser = "localuser";
constexpr const char* kNextContent = "nextcontent";
constexpr const char* kBuilds = "builds";
constexpr const char* kCategories = "categories";

// Runs the select and hands each row to read, which answers false when the row does not
// decode; false with why.
template <class Read>
bool ReadRows(sqlite3* db, const char* sql, const char* what, Read read, std::string& why) {
    SqliteStatement row(db, sql);
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        if (!read(row)) {
            why = std::string("a row of its ") + what + " does not decode";
            return false;
        }
    }
    if (code == SQLITE_DONE) return true;
    why = std::string("cannot read its ") + what + ": " + SqliteError(db);
    return false;
}

constexpr const char* kPutValue =
    "INSERT OR REPLACE INTO table_values(name, value, sum) VALUES(?1, ?2, ?3)";

bool PutIntValue(sqlite3* db, const char* name, int32_t value) {
    SqliteStatement row(db, kPutValue);
    row.BindBlob(1, name);
    row.BindInt(2, value);
    row.BindSum(3);
    return row.Run();
}

bool ReadValueRow(const SqliteStatement& row, TableValues& values, int& found) {
    if (!row.SumMatches(2) || !row.ColumnIsBlob(0)) return false;
    const std::string name = row.ColumnBlob(0);
    ++found;
    if (name == kBuilds) {
        if (!row.ColumnIsBlob(1)) return false;
        values.builds = row.ColumnBlob(1);
        return true;
    }
    if (name == kLocalUser) return row.ColumnInt32(1, values.localUser);
    if (name == kNextContent) return row.ColumnInt32(1, values.nextContent);
    if (name == kCategories) return row.ColumnInt32(1, values.categoryRule);
    return false;
}

} // namespace

bool SoupBytes(const ACSChunkRef& soup, std::string& bytes) {
    BinarySoupWriter writer;
    if (!writer.Build(soup)) return false;
    bytes.assign(writer.Bytes().begin(), writer.Bytes().end());
    return true;
}

bool SoupOfBytes(const std::string& bytes, ACSChunkRef& soup) {
    // The header: magic, version, a reserved word and the body's size.
    constexpr size_t kHeaderBytes = 16;
    BufferStream buffer;
    buffer.Stream().WriteBytes(bytes.data(), bytes.size());
    buffer.Stream().Rewind();
    if (!TDBBinaryFile::ReadSoup(soup, buffer.Stream())) return false;
    // A body that does not validate reads as no soup: only an empty body may.
    const bool hasBody = bytes.size() > kHeaderBytes;
    return soup.IsNull() != hasBody && buffer.Stream().Tell() == static_cast<int64_t>(bytes.size());
}

bool PutSettingsRow(sqlite3* db, const std::string& section, const ACSChunkRef& soup,
                    std::string& error) {
    std::string bytes;
    if (!SoupBytes(soup, bytes)) {
        error = "the settings section \"" + section + "\" is too large or too deep to store";
        return false;
    }
    SqliteStatement row(db,
                        "INSERT OR REPLACE INTO settings(section, soup, sum) VALUES(?1, ?2, ?3)");
    row.BindBlob(1, section);
    row.BindBlob(2, bytes);
    row.BindSum(3);
    return row.Run() || Failed(db, "store the settings", error);
}

bool PutAuthorRow(sqlite3* db, int32_t id, const AssetAuthor& author, std::string& error) {
    SqliteStatement row(
        db, "INSERT OR REPLACE INTO authors(id, account, name, sum) VALUES(?1, ?2, ?3, ?4)");
    row.BindInt(1, id);
    row.BindInt(2, author.account);
    row.BindBlob(3, author.name);
    row.BindSum(4);
    return row.Run() || Failed(db, "store the author", error);
}

bool PutUrlRow(sqlite3* db, const std::string& url, const UrlEntry& entry, std::string& error) {
    SqliteStatement row(db, "INSERT OR REPLACE INTO urls(url, file, status, text, sum) "
                            "VALUES(?1, ?2, ?3, ?4, ?5)");
    row.BindBlob(1, url);
    row.BindBlob(2, entry.file);
    row.BindInt(3, entry.status);
    row.BindBlob(4, entry.text);
    row.BindSum(5);
    return row.Run() || Failed(db, "store the URL", error);
}

bool PutValueRows(sqlite3* db, const TableValues& values, std::string& error) {
    SqliteStatement builds(db, kPutValue);
    builds.BindBlob(1, kBuilds);
    builds.BindBlob(2, values.builds);
    builds.BindSum(3);
    const bool stored = builds.Run() && PutIntValue(db, kLocalUser, values.localUser) &&
                        PutIntValue(db, kNextContent, values.nextContent) &&
                        PutIntValue(db, kCategories, values.categoryRule);
    return stored || Failed(db, "store the table's values", error);
}

bool ReadOtherRows(sqlite3* db, TableContents& contents, std::string& why) {
    const auto settings = [&contents](const SqliteStatement& row) {
        ACSChunkRef soup;
        if (!row.SumMatches(2) || !row.ColumnIsBlob(0) || !row.ColumnIsBlob(1) ||
            !SoupOfBytes(row.ColumnBlob(1), soup))
            return false;
        contents.settings.emplace_back(row.ColumnBlob(0), ACSChunkRef());
        contents.settings.back().second.CopyFrom(soup);
        return true;
    };
    const auto authors = [&contents](const SqliteStatement& row) {
        AssetAuthor author;
        int32_t id = 0;
        if (!row.SumMatches(3) || !row.ColumnInt32(0, id) || !row.ColumnInt32(1, author.account) ||
            !row.ColumnIsBlob(2))
            return false;
        author.name = row.ColumnBlob(2);
        contents.authors.emplace_back(id, std::move(author));
        return true;
    };
    const auto urls = [&contents](const SqliteStatement& row) {
        UrlEntry entry;
        if (!row.SumMatches(4) || !row.ColumnIsBlob(0) || !row.ColumnIsBlob(1) ||
            !row.ColumnInt32(2, entry.status) || !row.ColumnIsBlob(3))
            return false;
        entry.file = row.ColumnBlob(1);
        entry.text = row.ColumnBlob(3);
        contents.urls.emplace_back(row.ColumnBlob(0), std::move(entry));
        return true;
    };
    int found = 0;
    const auto values = [&contents, &found](const SqliteStatement& row) {
        return ReadValueRow(row, contents.values, found);
    };
    if (!ReadRows(db, "SELECT section, soup, sum FROM settings", "settings", settings, why) ||
        !ReadRows(db, "SELECT id, account, name, sum FROM authors", "authors", authors, why) ||
        !ReadRows(db, "SELECT url, file, status, text, sum FROM urls", "URLs", urls, why) ||
        !ReadRows(db, "SELECT name, value, sum FROM table_values", "values", values, why)) {
        return false;
    }
    if (found == 4) return true;
    why = "its values are incomplete";
    return false;
}
