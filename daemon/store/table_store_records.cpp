// The record rows of the table store: one row per record in "records", its local data in
// "local_data" (one row per key), and from schema version 4 the keywords of the config it
// last took in "config_keywords" (a row when they are known). The columns of "records" are
// written once, as data: each with its SQL type and the two functions that bind it from a
// record and read it back, so the schema, the upsert and the select are made from the same
// list and cannot drift; a column added later lies in a table of its own, as the first
// version's statements never change. Records keep the order they were first stored in (the
// row id): an update keeps its row.
#include <cstring>
#include <map>

#include "daemon/folders/asset_table_names.h"
#include "daemon/store/asset_flags.h"
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store_rows.h"
#include "foundation/streams/little_endian.h"

namespace {

// Twelve bytes: the KUID's three 32-bit fields, four bytes each.
constexpr size_t kKUIDBytes = 12;

// Packs userId, contentId and version as unsigned little-endian words, so a userId of -1 is stored
// as four 0xFF bytes. The same bytes are the key in local_data and config_keywords, so every put,
// delete and lookup must build them here for the rows to match.
std::string KUIDBytes(const KUID& kuid) {
    uint8_t bytes[kKUIDBytes];
    const int32_t fields[] = {kuid.userId, kuid.contentId, kuid.version};
    for (size_t i = 0; i < 3; ++i)
        StoreLittleEndian(static_cast<uint32_t>(fields[i]), bytes + 4 * i, 4);
    return std::string(reinterpret_cast<const char*>(bytes), kKUIDBytes);
}

// The caller must ensure that twelve bytes exist from at: ReadKUID checks the size, and ReadKUIDs
// steps by twelve through a length that is a multiple of twelve. Casting back through uint32_t
// restores negative fields exactly.
KUID KUIDAt(const std::string& bytes, size_t at) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const auto field = [data](size_t i) {
        return static_cast<int32_t>(static_cast<uint32_t>(LoadLittleEndian(data + 4 * i, 4)));
    };
    return KUID(field(0), field(1), field(2));
}

// Text is bound as a blob so its bytes come back exactly as given, whatever their encoding.
template <std::string AssetRecord::*Member>
void BindText(SqliteStatement& row, int index, const AssetRecord& record) {
    row.BindBlob(index, record.*Member);
}

template <std::string AssetRecord::*Member>
bool ReadText(const SqliteStatement& row, int column, AssetRecord& record) {
    // A column of any other storage class (text, integer, null) is refused, and ReadRecordRow then
    // names the column as bad.
    if (!row.ColumnIsBlob(column)) return false;
    record.*Member = row.ColumnBlob(column);
    return true;
}

template <int32_t AssetRecord::*Member>
void BindInt32(SqliteStatement& row, int index, const AssetRecord& record) {
    row.BindInt(index, record.*Member);
}

// Any range check on the stored integer is SqliteStatement's ColumnInt32; a false return marks the
// column bad.
template <int32_t AssetRecord::*Member>
bool ReadInt32(const SqliteStatement& row, int column, AssetRecord& record) {
    return row.ColumnInt32(column, record.*Member);
}

template <KUID AssetRecord::*Member>
void BindKUID(SqliteStatement& row, int index, const AssetRecord& record) {
    row.BindBlob(index, KUIDBytes(record.*Member));
}

// A single KUID column must hold exactly twelve bytes; any other length is refused rather than
// read short.
template <KUID AssetRecord::*Member>
bool ReadKUID(const SqliteStatement& row, int column, AssetRecord& record) {
    if (!row.ColumnIsBlob(column)) return false;
    const std::string bytes = row.ColumnBlob(column);
    if (bytes.size() != kKUIDBytes) return false;
    record.*Member = KUIDAt(bytes, 0);
    return true;
}

// The list is stored as the KUIDs' bytes run together with no count, so an empty list is an empty
// blob.
template <std::vector<KUID> AssetRecord::*Member>
void BindKUIDs(SqliteStatement& row, int index, const AssetRecord& record) {
    std::string bytes;
    for (const KUID& kuid : record.*Member)
        bytes += KUIDBytes(kuid);
    row.BindBlob(index, bytes);
}

// The length must be a whole number of KUIDs: 36 bytes reads as three, and 30 is refused. The
// vector is cleared first so the record keeps nothing from before.
template <std::vector<KUID> AssetRecord::*Member>
bool ReadKUIDs(const SqliteStatement& row, int column, AssetRecord& record) {
    if (!row.ColumnIsBlob(column)) return false;
    const std::string bytes = row.ColumnBlob(column);
    if (bytes.size() % kKUIDBytes != 0) return false;
    std::vector<KUID>& kuids = record.*Member;
    kuids.clear();
    for (size_t at = 0; at < bytes.size(); at += kKUIDBytes)
        kuids.push_back(KUIDAt(bytes, at));
    return true;
}

void BindEditing(SqliteStatement& row, int index, const AssetRecord& record) {
    row.BindInt(index, record.editing ? 1 : 0);
}

// Only the integers 0 and 1 pass: the mask leaves a nonzero value for 2 or for -1, whose bits lie
// beyond the lowest one.
bool ReadEditing(const SqliteStatement& row, int column, AssetRecord& record) {
    if (!row.ColumnIsInt(column) || (row.ColumnInt(column) & ~int64_t{1}) != 0) return false;
    record.editing = row.ColumnInt(column) == 1;
    return true;
}

// The build's first four bytes are copied into an unsigned word, so the stored integer lies in
// 0..4294967295 and reading copies it back bit for bit.
void BindBuild(SqliteStatement& row, int index, const AssetRecord& record) {
    uint32_t bits = 0;
    std::memcpy(&bits, &record.build, sizeof bits);
    row.BindInt(index, bits);
}

bool ReadBuild(const SqliteStatement& row, int column, AssetRecord& record) {
    if (!row.ColumnIsInt(column)) return false;
    const int64_t bits = row.ColumnInt(column);
    // A number outside the unsigned 32-bit range cannot have come from BindBuild, so it is refused
    // as damage.
    if (bits < 0 || bits > UINT32_MAX) return false;
    const auto word = static_cast<uint32_t>(bits);
    std::memcpy(&record.build, &word, sizeof word);
    return true;
}

// The bits computed from other assets are not stored: they are computed again on reading.
void BindFlags(SqliteStatement& row, int index, const AssetRecord& record) {
    // Only the second byte loses the computed bits; the other three bytes are stored as they are.
    const char bytes[4] = {static_cast<char>(record.flags[0]),
                           static_cast<char>(record.flags[1] & ~kComputedFlags),
                           static_cast<char>(record.flags[2]), static_cast<char>(record.flags[3])};
    row.BindBlob(index, std::string_view(bytes, sizeof bytes));
}

// The four bytes are taken as stored; the computed bits of byte 1 were cleared when the record was
// written.
bool ReadFlags(const SqliteStatement& row, int column, AssetRecord& record) {
    if (!row.ColumnIsBlob(column)) return false;
    const std::string bytes = row.ColumnBlob(column);
    if (bytes.size() != 4) return false;
    std::memcpy(record.flags, bytes.data(), 4);
    return true;
}

// The record columns. Columns: name, SQL type, binder, reader. The first is the key.
struct RecordColumn {
    const char* name;
    const char* type;
    void (*bind)(SqliteStatement&, int, const AssetRecord&);
    bool (*read)(const SqliteStatement&, int, AssetRecord&);
};

// The position in this list is both the parameter (i + 1) of the upsert and the column (i) of the
// select. The KUID must stay first: it is the upsert's conflict target, and the update leaves it
// out.
constexpr RecordColumn kRecordColumns[] = {
    {"kuid", "BLOB NOT NULL UNIQUE", BindKUID<&AssetRecord::kuid>, ReadKUID<&AssetRecord::kuid>},
    {"location", "BLOB NOT NULL", BindText<&AssetRecord::location>,
     ReadText<&AssetRecord::location>},
    {"folder", "BLOB NOT NULL", BindText<&AssetRecord::folder>, ReadText<&AssetRecord::folder>},
    {"editing", "INTEGER NOT NULL", BindEditing, ReadEditing},
    {"name", "BLOB NOT NULL", BindText<&AssetRecord::name>, ReadText<&AssetRecord::name>},
    {"category", "BLOB NOT NULL", BindText<&AssetRecord::category>,
     ReadText<&AssetRecord::category>},
    {"region", "BLOB NOT NULL", BindText<&AssetRecord::region>, ReadText<&AssetRecord::region>},
    {"era", "BLOB NOT NULL", BindText<&AssetRecord::era>, ReadText<&AssetRecord::era>},
    {"keywords", "BLOB NOT NULL", BindText<&AssetRecord::keywords>,
     ReadText<&AssetRecord::keywords>},
    {"description", "BLOB NOT NULL", BindText<&AssetRecord::description>,
     ReadText<&AssetRecord::description>},
    {"author", "INTEGER NOT NULL", BindInt32<&AssetRecord::author>,
     ReadInt32<&AssetRecord::author>},
    {"build", "INTEGER NOT NULL", BindBuild, ReadBuild},
    {"flags", "BLOB NOT NULL", BindFlags, ReadFlags},
    {"rating", "INTEGER NOT NULL", BindInt32<&AssetRecord::rating>,
     ReadInt32<&AssetRecord::rating>},
    {"parent", "BLOB NOT NULL", BindKUID<&AssetRecord::parent>, ReadKUID<&AssetRecord::parent>},
    {"dependencies", "BLOB NOT NULL", BindKUIDs<&AssetRecord::dependencies>,
     ReadKUIDs<&AssetRecord::dependencies>},
    {"obsoletes", "BLOB NOT NULL", BindKUIDs<&AssetRecord::obsoletes>,
     ReadKUIDs<&AssetRecord::obsoletes>},
};

// Seventeen columns, so the sum is parameter 18 of the upsert and column 17 of the select.
constexpr int kRecordValues = static_cast<int>(std::size(kRecordColumns));

// The record columns and the row's sum after them.
std::string ColumnList() {
    std::string list;
    for (const RecordColumn& column : kRecordColumns)
        list += std::string(column.name) + ", ";
    return list + "sum";
}

// Builds "VALUES(?1, ..., ?17, ?18)" and updates every column but the KUID. An upsert keeps the
// row and its rowid, where deleting and inserting again would give the row a new rowid and move
// the record to the end of the order.
std::string UpsertSql() {
    std::string values;
    std::string updates = "sum = excluded.sum";
    for (int i = 0; i < kRecordValues; ++i) {
        values += "?" + std::to_string(i + 1) + ", ";
        if (i == 0) continue;
        const std::string name = kRecordColumns[i].name;
        updates += ", " + name + " = excluded." + name;
    }
    return "INSERT INTO records(" + ColumnList() + ") VALUES(" + values + "?" +
           std::to_string(kRecordValues + 1) + ") ON CONFLICT(kuid) DO UPDATE SET " + updates;
}

// The record's local data rows, replaced whole.
bool PutLocalDataRows(sqlite3* db, const AssetRecord& record, std::string& error) {
    SqliteStatement clear(db, "DELETE FROM local_data WHERE kuid = ?1");
    clear.BindBlob(1, KUIDBytes(record.kuid));
    if (!clear.Run()) return Failed(db, "store local data", error);
    for (const auto& [key, soup] : record.localData) {
        std::string bytes;
        // Local data that SoupBytes cannot encode fails the put with its key named, before that
        // key's row is inserted.
        if (!SoupBytes(soup, bytes)) {
            error = "the local data \"" + key + "\" is too large or too deep to store";
            return false;
        }
        SqliteStatement put(db,
                            "INSERT INTO local_data(kuid, key, soup, sum) VALUES(?1, ?2, ?3, ?4)");
        put.BindBlob(1, KUIDBytes(record.kuid));
        put.BindBlob(2, key);
        put.BindBlob(3, bytes);
        // The row's sum, which ReadLocalDataRows checks with SumMatches(3).
        put.BindSum(4);
        if (!put.Run()) return Failed(db, "store local data", error);
    }
    return true;
}

// The record's config keywords row: none when they are not known. A row that holds them
// already is left as it is, so a change of the record alone (its keywords imported, say)
// writes no page of this table: one frame of the log, as before the table was added.
bool PutConfigKeywordsRow(sqlite3* db, const AssetRecord& record, std::string& error) {
    // An unknown set of keywords is stored as no row at all, so reading leaves configKeywords
    // empty.
    if (!record.configKeywords) {
        SqliteStatement clear(db, "DELETE FROM config_keywords WHERE kuid = ?1");
        clear.BindBlob(1, KUIDBytes(record.kuid));
        return clear.Run() || Failed(db, "store the config's keywords", error);
    }
    // The WHERE clause on the update turns an upsert of identical values into no write. IS NOT
    // compares as equal when both sides are null.
    SqliteStatement put(db, "INSERT INTO config_keywords(kuid, keywords, sum) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(kuid) DO UPDATE SET keywords = excluded.keywords, "
                            "sum = excluded.sum WHERE keywords IS NOT excluded.keywords OR "
                            "sum IS NOT excluded.sum");
    put.BindBlob(1, KUIDBytes(record.kuid));
    put.BindBlob(2, *record.configKeywords);
    put.BindSum(3);
    return put.Run() || Failed(db, "store the config's keywords", error);
}

// The place is 1-based for the user: index 0 reads as "record 1".
std::string RecordPlace(size_t index) {
    return "record " + std::to_string(index + 1);
}

// The sum is checked first, then each column in order, and the first column that fails is named. A
// record that decodes must still pass IsUsableRecord.
bool ReadRecordRow(const SqliteStatement& row, size_t index, AssetRecord& record,
                   std::string& why) {
    if (!row.SumMatches(kRecordValues)) {
        why = RecordPlace(index) + " is damaged: its values do not match their sum";
        return false;
    }
    for (int i = 0; i < kRecordValues; ++i) {
        if (!kRecordColumns[i].read(row, i, record)) {
            why = RecordPlace(index) + " has a bad " + kRecordColumns[i].name;
            return false;
        }
    }
    if (!IsUsableRecord(record)) {
        why = RecordPlace(index) + " names no KUID or a folder outside UserData";
        return false;
    }
    return true;
}

// Local data is read only after every record, so each row's owner can be found through this map of
// pointers into records. The vector is not resized while the map is in use.
bool ReadLocalDataRows(sqlite3* db, std::vector<AssetRecord>& records, std::string& why) {
    std::map<KUID, AssetRecord*> byKuid;
    for (AssetRecord& record : records)
        byKuid[record.kuid] = &record;
    SqliteStatement row(db, "SELECT kuid, key, soup, sum FROM local_data");
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        const std::string kuid = row.ColumnBlob(0);
        // The KUID is looked up only when the three columns are blobs and the KUID has twelve
        // bytes. Any other row, or one whose KUID names no record, counts as damage.
        const bool blobs = row.ColumnIsBlob(0) && row.ColumnIsBlob(1) && row.ColumnIsBlob(2);
        auto owner =
            blobs && kuid.size() == kKUIDBytes ? byKuid.find(KUIDAt(kuid, 0)) : byKuid.end();
        ACSChunkRef soup;
        if (!row.SumMatches(3) || owner == byKuid.end() || !SoupOfBytes(row.ColumnBlob(2), soup)) {
            why = "a local data row does not decode";
            return false;
        }
        // The primary key (kuid, key) allows one row per key of a record, so each row fills one
        // entry.
        owner->second->localData[row.ColumnBlob(1)].CopyFrom(soup);
    }
    // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means every row was read, and
    // anything else is a failed step.
    if (code == SQLITE_DONE) return true;
    why = "cannot read its local data: " + SqliteError(db);
    return false;
}

// A row of a record the store does not hold is damage: a row is put and removed with its
// record, in one transaction.
bool ReadConfigKeywordsRows(sqlite3* db, std::vector<AssetRecord>& records, std::string& why) {
    std::map<KUID, AssetRecord*> byKuid;
    for (AssetRecord& record : records)
        byKuid[record.kuid] = &record;
    SqliteStatement row(db, "SELECT kuid, keywords, sum FROM config_keywords");
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        const std::string kuid = row.ColumnBlob(0);
        const bool blobs = row.ColumnIsBlob(0) && row.ColumnIsBlob(1);
        auto owner =
            blobs && kuid.size() == kKUIDBytes ? byKuid.find(KUIDAt(kuid, 0)) : byKuid.end();
        // A record read from its own row starts with no keywords, so keywords already present mean
        // a second row for the same KUID.
        if (!row.SumMatches(2) || owner == byKuid.end() || owner->second->configKeywords) {
            why = "a row of a config's keywords does not decode";
            return false;
        }
        owner->second->configKeywords = row.ColumnBlob(1);
    }
    if (code == SQLITE_DONE) return true;
    why = "cannot read its configs' keywords: " + SqliteError(db);
    return false;
}

} // namespace

// A record is located when its location is "local", or empty while it is being edited. For
// example, an empty location with editing false is refused, as is a null KUID or a folder that is
// not a plain name.
bool IsUsableRecord(const AssetRecord& record) {
    const bool located = record.location == "local" || (record.location.empty() && record.editing);
    return !record.kuid.IsNull() && IsPlainFolderName(record.folder) && located;
}

// Only records keeps a rowid, which ReadRecordRows orders by; the other tables are WITHOUT ROWID
// and keyed by their primary key. The value column of table_values has no type, so it can hold
// integers and blobs alike.
std::vector<std::string> TableStoreSchema() {
    std::string records;
    for (const RecordColumn& column : kRecordColumns)
        records += std::string(column.name) + " " + column.type + ", ";
    return {
        "CREATE TABLE records(" + records + "sum INTEGER NOT NULL)",
        "CREATE TABLE local_data(kuid BLOB NOT NULL, key BLOB NOT NULL, soup BLOB NOT NULL, "
        "sum INTEGER NOT NULL, PRIMARY KEY(kuid, key)) WITHOUT ROWID",
        "CREATE TABLE settings(section BLOB PRIMARY KEY NOT NULL, soup BLOB NOT NULL, "
        "sum INTEGER NOT NULL) WITHOUT ROWID",
        "CREATE TABLE authors(id INTEGER PRIMARY KEY NOT NULL, account INTEGER NOT NULL, "
        "name BLOB NOT NULL, sum INTEGER NOT NULL)",
        "CREATE TABLE urls(url BLOB PRIMARY KEY NOT NULL, file BLOB NOT NULL, "
        "status INTEGER NOT NULL, text BLOB NOT NULL, sum INTEGER NOT NULL) WITHOUT ROWID",
        "CREATE TABLE table_values(name BLOB PRIMARY KEY NOT NULL, value NOT NULL, "
        "sum INTEGER NOT NULL) WITHOUT ROWID",
    };
}

// This table exists only in stores from kConfigKeywordsVersion onward.
std::string ConfigKeywordsSchema() {
    return "CREATE TABLE config_keywords(kuid BLOB PRIMARY KEY NOT NULL, keywords BLOB NOT NULL, "
           "sum INTEGER NOT NULL) WITHOUT ROWID";
}

// The SQL is built once per process. A store older than kConfigKeywordsVersion has no
// config_keywords table, so its row is skipped there.
bool PutRecordRows(sqlite3* db, int64_t version, const AssetRecord& record, std::string& error) {
    static const std::string sql = UpsertSql();
    SqliteStatement row(db, sql.c_str());
    for (int i = 0; i < kRecordValues; ++i)
        kRecordColumns[i].bind(row, i + 1, record);
    row.BindSum(kRecordValues + 1);
    if (!row.Run()) return Failed(db, "store the record", error);
    return PutLocalDataRows(db, record, error) &&
           (version < kConfigKeywordsVersion || PutConfigKeywordsRow(db, record, error));
}

// Deleting a KUID that has no rows succeeds and changes nothing. An older store has only the first
// two tables, so the loop stops before config_keywords.
bool ForgetRecordRows(sqlite3* db, int64_t version, const KUID& kuid, std::string& error) {
    static const char* const kForget[] = {"DELETE FROM records WHERE kuid = ?1",
                                          "DELETE FROM local_data WHERE kuid = ?1",
                                          "DELETE FROM config_keywords WHERE kuid = ?1"};
    const size_t tables = version < kConfigKeywordsVersion ? 2 : 3;
    for (size_t i = 0; i < tables; ++i) {
        SqliteStatement row(db, kForget[i]);
        row.BindBlob(1, KUIDBytes(kuid));
        if (!row.Run()) return Failed(db, "forget the record", error);
    }
    return true;
}

// Ordering by rowid gives the order in which records were first stored, because an update keeps
// its row. The next index is records.size(), which names a bad row by its place.
bool ReadRecordRows(sqlite3* db, int64_t version, std::vector<AssetRecord>& records,
                    std::string& why) {
    static const std::string sql = "SELECT " + ColumnList() + " FROM records ORDER BY rowid";
    SqliteStatement row(db, sql.c_str());
    int code = row.Step();
    for (; code == SQLITE_ROW; code = row.Step()) {
        AssetRecord record;
        if (!ReadRecordRow(row, records.size(), record, why)) return false;
        records.push_back(std::move(record));
    }
    if (code != SQLITE_DONE) {
        why = "cannot read its records: " + SqliteError(db);
        return false;
    }
    return ReadLocalDataRows(db, records, why) &&
           (version < kConfigKeywordsVersion || ReadConfigKeywordsRows(db, records, why));
}
