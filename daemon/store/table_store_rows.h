// The rows of the table store (table_store.h): its schema, and each kind of value written
// to and read from its rows. Texts are blobs of their bytes; a KUID is 12 bytes (user,
// content, version: little-endian int32s) and a KUID list their concatenation; the float
// build value is kept as the 32 bits of its float; a soup (local data, a settings section)
// is its binary form, the form it travels the link in. Every row ends with the sum of its
// values (sqlite_statement.h). A row whose sum does not match, whose values are of another
// type or size or out of range, or that names a folder outside UserData does not decode,
// and the reader answers why, so a damaged store is refused instead of read in part.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "daemon/store/table_store.h"

// The statements that make an empty store's tables.
std::vector<std::string> TableStoreSchema();
// The statement that makes the table of the records' config keywords, and the schema version
// that adds it: a store of an earlier version is read and written without it.
std::string ConfigKeywordsSchema();
constexpr int64_t kConfigKeywordsVersion = 4;

// Writing rows inside the caller's transaction, the records' to a store of the version
// given; false with the cause.
bool PutRecordRows(sqlite3* db, int64_t version, const AssetRecord& record, std::string& error);
bool ForgetRecordRows(sqlite3* db, int64_t version, const KUID& kuid, std::string& error);
bool PutSettingsRow(sqlite3* db, const std::string& section, const ACSChunkRef& soup,
                    std::string& error);
bool PutAuthorRow(sqlite3* db, int32_t id, const AssetAuthor& author, std::string& error);
bool PutUrlRow(sqlite3* db, const std::string& url, const UrlEntry& entry, std::string& error);
bool PutValueRows(sqlite3* db, const TableValues& values, std::string& error);

// Reading every row of a kind, the records' for a store of the version given; false with why
// a row does not decode.
bool ReadRecordRows(sqlite3* db, int64_t version, std::vector<AssetRecord>& records,
                    std::string& why);
bool ReadOtherRows(sqlite3* db, TableContents& contents, std::string& why);

// The folder changes (table_store_steps.cpp): the statements that make their tables (the
// steps of saved changes of schema version 2, the changes of version 3), a change's rows put
// under its id, a change's rows removed (id 0: every row of version 2's table), and every
// change read in order, for a store of the version given.
std::string FolderStepsSchema();
std::string FolderChangesSchema();
bool PutFolderChangeRows(sqlite3* db, const FolderSteps& change, std::string& error);
bool DropFolderChangeRows(sqlite3* db, int64_t id, std::string& error);
bool ReadFolderChangeRows(sqlite3* db, int64_t version, std::vector<FolderSteps>& changes,
                          std::string& why);

// A soup's binary form; false when it cannot be written (too deep or too large).
bool SoupBytes(const ACSChunkRef& soup, std::string& bytes);
// The soup of a binary form (null for an empty one); false when the bytes are not a whole
// binary soup.
bool SoupOfBytes(const std::string& bytes, ACSChunkRef& soup);
