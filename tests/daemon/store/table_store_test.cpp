// The asset table's store: every byte of every text and key and every number comes back as
// it was stored, through changes and a new connection; a damaged store, or one that is not
// an asset table, is refused with the cause and the way forward and left as it was; files
// of another user are named with the command that gives them back; the files are private; the log
// of a store the user moved aside is never applied to a new one; and an import from an earlier
// daemon's files that a kill cut short is made again or finished, never lost.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "daemon/assets/asset_table.h"
#include "daemon/store/asset_flags.h"
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"
#include "daemon/store/table_store_refusal.h"
#include "daemon/store/table_store_rows.h"
#include "engine/temp_folder.h"
#include "file_mode.h"
#include "tests/daemon/support/keyworded_table.h"

namespace {

namespace fs = std::filesystem;

// Every byte value, the zero byte among them.
std::string EveryByte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

float FloatOfBits(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t BitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

ACSChunkRef Soup(float number, const char* text) {
    ACSChunkRef soup;
    soup.SetNamedTagFloat(Kiv::PString("v"), number);
    soup.SetNamedTagString(Kiv::PString("t"), text);
    ACSChunkRef inner;
    inner.SetNamedTagInt(Kiv::PString("Mixed Case}"), -7);
    soup.SetNamedSoup(Kiv::PString("in\"ner"), inner);
    return soup;
}

AssetRecord HostileRecord(int32_t content) {
    AssetRecord record;
    record.kuid = KUID(-3, content, 127);
    record.location = "local";
    record.folder = "f \x01\"}\xC3\xA9" + std::to_string(content);
    record.editing = true;
    record.name = "12\" gauge \"Coal\" wagon";
    record.category = EveryByte();
    record.region = std::string("a\0b", 3);
    record.keywords = "}{\r\n\t;caf\xC3\xA9";
    record.configKeywords = std::string("\0;}\"", 4) + EveryByte();
    record.description = "\xFF\xFE line\r\nnext";
    record.author = INT32_MIN;
    record.build = 1234.5678f;
    record.flags[0] = 0xFF;
    record.flags[1] = 0x03 | kComputedFlags;
    record.flags[2] = 0x80;
    record.flags[3] = 0x01;
    record.rating = -1;
    record.parent = KUID(1, 2, 3);
    record.dependencies = {KUID(1, 2, 0), KUID::Null(), KUID(-3, 4, 127)};
    record.localData["my key"] = Soup(1234.5678f, "12\" \x01}");
    record.localData["caf\xC3\xA9"] = Soup(-0.0f, "");
    record.localData["a}b"] = Soup(FloatOfBits(0x7FC01234), "\xFF");
    record.localData[std::string("\0k", 2)] = ACSChunkRef();
    return record;
}

std::string Bytes(const ACSChunkRef& soup) {
    std::string bytes;
    EXPECT_TRUE(SoupBytes(soup, bytes));
    return bytes;
}

void ExpectSame(const AssetRecord& read, const AssetRecord& stored) {
    SCOPED_TRACE(std::string(stored.kuid.ToTag().View()));
    EXPECT_EQ(read.kuid, stored.kuid);
    EXPECT_EQ(read.location, stored.location);
    EXPECT_EQ(read.folder, stored.folder);
    EXPECT_EQ(read.editing, stored.editing);
    for (auto field : {&AssetRecord::name, &AssetRecord::category, &AssetRecord::region,
                       &AssetRecord::era, &AssetRecord::keywords, &AssetRecord::description})
        EXPECT_EQ(read.*field, stored.*field);
    EXPECT_EQ(read.configKeywords, stored.configKeywords);
    EXPECT_EQ(read.author, stored.author);
    EXPECT_EQ(BitsOf(read.build), BitsOf(stored.build));
    // The bits computed from other assets are not kept: they are computed on reading.
    const std::vector<uint8_t> kept = {stored.flags[0],
                                       static_cast<uint8_t>(stored.flags[1] & ~kComputedFlags),
                                       stored.flags[2], stored.flags[3]};
    EXPECT_EQ(std::vector<uint8_t>(read.flags, read.flags + 4), kept);
    EXPECT_EQ(read.rating, stored.rating);
    EXPECT_EQ(read.parent, stored.parent);
    EXPECT_EQ(read.dependencies, stored.dependencies);
    EXPECT_EQ(read.obsoletes, stored.obsoletes);
    ASSERT_EQ(read.localData.size(), stored.localData.size());
    for (const auto& [key, soup] : stored.localData) {
        ASSERT_TRUE(read.localData.count(key)) << key;
        EXPECT_EQ(Bytes(read.localData.at(key)), Bytes(soup)) << key;
    }
}

TableContents ReadStore(const std::string& path) {
    TableStore store;
    TableContents contents;
    std::string error;
    EXPECT_TRUE(store.Open(path, error)) << error;
    EXPECT_TRUE(store.Read(contents, error)) << error;
    return contents;
}

TEST(TableStore, EveryByteAndEveryNumberComesBackAsStored) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    AssetRecord first = HostileRecord(1);
    AssetRecord second = HostileRecord(2);
    second.build = FloatOfBits(0x7FC00001); // a NaN with a payload
    second.location.clear();                // an asset that only exists in editing
    second.configKeywords = std::nullopt;   // not known: an earlier daemon's record
    AssetRecord third = HostileRecord(3);
    third.configKeywords = ""; // known: the config gave none
    ACSChunkRef settings = Soup(1234.5678f, "pass\"word}");
    const TableValues values{-5, INT32_MAX, EveryByte(), 1};
    TableChange contents;
    contents.put = {&first, &second, &third};
    contents.settings = {{EveryByte(), settings}};
    contents.authors = {{INT32_MIN, {-1, EveryByte()}}};
    contents.urls = {{"https://e.org/a b\"}", {"/tmp/\xC3\xA9.cdp", -2, EveryByte()}}};
    contents.values = &values;
    std::string error;
    ASSERT_TRUE(TableStore::Create(path, contents, error)) << error;

    TableContents read = ReadStore(path);
    ASSERT_EQ(read.records.size(), 3u);
    ExpectSame(read.records[0], first);
    ExpectSame(read.records[1], second);
    ExpectSame(read.records[2], third);
    EXPECT_EQ(read.records[0].build, 1234.5678f);
    EXPECT_EQ(read.records[0].localData.at("my key").GetNamedTagAsFloat(Kiv::PString("v"), 0),
              1234.5678f);
    ASSERT_EQ(read.settings.size(), 1u);
    EXPECT_EQ(read.settings[0].first, EveryByte());
    EXPECT_EQ(Bytes(read.settings[0].second), Bytes(settings));
    ASSERT_EQ(read.authors.size(), 1u);
    EXPECT_EQ(read.authors[0].first, INT32_MIN);
    EXPECT_EQ(read.authors[0].second.name, EveryByte());
    ASSERT_EQ(read.urls.size(), 1u);
    EXPECT_EQ(read.urls[0].first, "https://e.org/a b\"}");
    EXPECT_EQ(read.urls[0].second.file, "/tmp/\xC3\xA9.cdp");
    EXPECT_EQ(read.urls[0].second.status, -2);
    EXPECT_EQ(read.urls[0].second.text, EveryByte());
    EXPECT_EQ(read.values.localUser, -5);
    EXPECT_EQ(read.values.nextContent, INT32_MAX);
    EXPECT_EQ(read.values.builds, EveryByte());

    // Changes: a record changed keeps its place, one forgotten and stored again goes last.
    first.name = "changed";
    first.localData.erase("my key");
    {
        TableStore store;
        TableContents before;
        ASSERT_TRUE(store.Open(path, error) && store.Read(before, error)) << error;
        TableChange change;
        change.put = {&first};
        change.forget = {second.kuid};
        ASSERT_TRUE(store.Write(change, error)) << error;
        TableChange again;
        again.put = {&second};
        ASSERT_TRUE(store.Write(again, error)) << error;
    }
    read = ReadStore(path);
    ASSERT_EQ(read.records.size(), 3u);
    ExpectSame(read.records[0], first);
    ExpectSame(read.records[1], third);
    ExpectSame(read.records[2], second);

    // A record forgotten takes its config's keywords with it, and one stored again without
    // them has none.
    first.configKeywords = std::nullopt;
    {
        TableStore store;
        TableContents before;
        ASSERT_TRUE(store.Open(path, error) && store.Read(before, error)) << error;
        TableChange change;
        change.put = {&first};
        change.forget = {third.kuid};
        ASSERT_TRUE(store.Write(change, error)) << error;
    }
    read = ReadStore(path);
    ASSERT_EQ(read.records.size(), 2u);
    ExpectSame(read.records[0], first);
    ExpectSame(read.records[1], second);
}

void Damage(const TempFolder& folder, const std::string& what) {
    const std::string path = folder.Path("inst/UserData/kavtable.db");
    std::string bytes = folder.ReadFile("inst/UserData/kavtable.db");
    if (what == "not a database") {
        bytes = "this is not an asset table, whatever its name\n";
    } else if (what == "empty") {
        bytes.clear();
    } else if (what == "a changed byte in a record") {
        const size_t at = bytes.find("coal;open");
        ASSERT_NE(at, std::string::npos);
        bytes[at] = 'g';
    } else if (what == "a changed byte in a page header") {
        bytes[100] = 0x01;
    } else if (what == "cut short") {
        bytes.resize(bytes.size() / 2);
    } else if (what == "a changed byte in a record of a store in rollback-journal mode") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        Damage(folder, "a changed byte in a record");
        return;
    } else if (what == "a config's keywords of no record") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        {
            SqliteStatement row(db, "INSERT INTO config_keywords(kuid, keywords, sum) "
                                    "VALUES(?1, ?2, ?3)");
            row.BindBlob(1, std::string("\x01\0\0\0\x02\0\0\0\0\0\0\0", 12)); // <kuid:1:2>
            row.BindBlob(2, "coal");
            row.BindSum(3);
            EXPECT_TRUE(row.Run());
        }
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        return;
    } else if (what == "a changed config's keywords") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE config_keywords SET keywords = x'41'", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_changes(db), 1);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        return;
    } else if (what == "another program's database") {
        fs::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE records(x); INSERT INTO records VALUES(1)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        return;
    }
    folder.WriteFile("inst/UserData/kavtable.db", bytes);
}

// A damaged store stops the start with the cause and the way forward and changes nothing
// (not even the header of a store in rollback-journal mode, which a store found whole is
// switched from); following the way forward (moving the store aside) brings every installed
// asset back.
TEST(TableStore, ADamagedStoreIsRefusedWithTheWayForward) {
    const struct {
        const char* what;
        const char* why;
    } cases[] = {
        {"not a database", "it cannot be read: file is not a database (code 26)"},
        {"empty", "it is not an asset table"},
        {"a changed byte in a record", "record 1 is damaged: its values do not match their sum"},
        // Not switched to the log before it is found damaged.
        {"a changed byte in a record of a store in rollback-journal mode",
         "record 1 is damaged: its values do not match their sum"},
        {"a config's keywords of no record", "a row of a config's keywords does not decode"},
        {"a changed config's keywords", "a row of a config's keywords does not decode"},
        {"a changed byte in a page header", nullptr},
        {"cut short", nullptr},
        {"another program's database", "it is not an asset table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder));
        ASSERT_NO_FATAL_FAILURE(Damage(folder, c.what));
        const std::string damaged = folder.ReadFile("inst/UserData/kavtable.db");
        const std::string path = folder.Path("inst/UserData/kavtable.db");
        fs::remove(folder.Path("inst/UserData/kavdaemon.log"));
        {
            AssetTable table(folder.Path("inst"));
            std::string error;
            EXPECT_FALSE(table.Open(error));
            const std::string start = "the asset table " + path + " cannot be used: ";
            const std::string end = "; nothing was changed. Move " + path +
                                    " aside: the next start rebuilds the database from the "
                                    "asset folders";
            ASSERT_GT(error.size(), start.size() + end.size()) << error;
            EXPECT_EQ(error.substr(0, start.size()), start);
            EXPECT_EQ(error.substr(error.size() - end.size()), end);
            if (c.why) {
                EXPECT_EQ(error, start + c.why + end);
            }
        }
        EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.db"), damaged);
        EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.db-wal"));
        EXPECT_FALSE(folder.Exists("inst/UserData/kavdaemon.log"));
        EXPECT_TRUE(folder.Exists("inst/UserData/local/a/config.txt"));

        fs::rename(path, folder.Path("damaged.db"));
        AssetTable table(folder.Path("inst"));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->name, "A");
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->category, "SY;SCEN");
    }
}

// Files of another user are named with their owner and the command that gives them back:
// moving them aside would lose what only the table holds. Root may use every file.
TEST(TableStore, FilesOfAnotherUserAreNamedWithTheCommandThatGivesThemBack) {
    TempFolder folder;
    folder.WriteFile("kavtable.db", "store");
    folder.WriteFile("kavtable.db-wal", "log");
    const std::vector<fs::path> files = {folder.Path("kavtable.db"), folder.Path("kavtable.db-wal"),
                                         folder.Path("kavtable.db-shm")};
    const uid_t self = geteuid();
    const uid_t stranger = self == 4000000 ? 4000001 : 4000000; // a user no system names
    EXPECT_TRUE(ForeignFiles(files, self).empty());
    EXPECT_TRUE(ForeignFiles(files, 0).empty());
    const std::vector<ForeignFile> foreign = ForeignFiles(files, stranger);
    ASSERT_EQ(foreign.size(), 2u);
    EXPECT_EQ(foreign[0].path, files[0]);
    EXPECT_EQ(foreign[1].path, files[1]);
    EXPECT_EQ(foreign[1].owner, self);

    const std::vector<ForeignFile> rootOwned = {{"/srv/my kodrin/UserData/kavtable.db", 0},
                                                {"/srv/my kodrin/UserData/kavtable.db-wal", 0}};
    EXPECT_EQ(ForeignOwnerRefusal(rootOwned, 4000000),
              "/srv/my kodrin/UserData/kavtable.db belongs to the user root (uid 0), and the "
              "daemon runs as the user with uid 4000000; nothing was changed. Give them back, as "
              "root: chown 4000000 '/srv/my kodrin/UserData/kavtable.db' "
              "'/srv/my kodrin/UserData/kavtable.db-wal'; then start again");
    EXPECT_EQ(ForeignOwnerRefusal({{"/srv/kodrin/UserData/kavtable.db", 4000000}}, 0),
              "/srv/kodrin/UserData/kavtable.db belongs to the user with uid 4000000, and the "
              "daemon runs as the user root (uid 0); nothing was changed. Give it back, as root: "
              "chown root /srv/kodrin/UserData/kavtable.db; then start again");
}

// The store holds the account's password: it and the log beside it while the daemon runs
// are its owner's alone, also when an older file had a wider mode.
TEST(TableStore, TheStoreAndItsLogArePrivate) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder));
    const std::string path = folder.Path("inst/UserData/kavtable.db");
    EXPECT_EQ(daemon_test::ModeOf(path), 0600u);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.SetKeywords(KUID(1, 1, 0), "secret", &error)) << error;
    EXPECT_EQ(daemon_test::ModeOf(path), 0600u);
    EXPECT_EQ(daemon_test::ModeOf(path + "-wal"), 0600u);
}

// A log left beside a store the user moved aside (a kill left it there) belongs to that
// store: it is set aside, never applied to the new store.
TEST(TableStore, TheLogOfAStoreMovedAsideIsSetAside) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder));
    fs::rename(folder.Path("inst/UserData/kavtable.db"), folder.Path("moved.db"));
    folder.WriteFile("inst/UserData/kavtable.db-wal", "the moved store's log");
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    EXPECT_TRUE(table.Find(KUID(1, 1, 0)));
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.db-wal.old"), "the moved store's log");
    EXPECT_NE(folder.ReadFile("inst/UserData/kavdaemon.log")
                  .find(folder.Path("inst/UserData/kavtable.db-wal") +
                        " belongs to an asset table that is not there; set aside as " +
                        folder.Path("inst/UserData/kavtable.db-wal.old")),
              std::string::npos);
}

// An import a kill cut short: before the store was in place, what was made of it is made
// again from the earlier daemon's table; after, the store is in charge and the table is
// set aside at last, under a name of its own.
TEST(TableStore, AnImportCutShortIsMadeAgainOrFinished) {
    TempFolder folder;
    folder.MakeFolder("inst/UserData/local/a");
    folder.WriteFile("inst/UserData/local/a/config.txt", "kuid <kuid:1:1>\n");
    const std::string legacy = "assets\n{\n  0\n  {\n    kuid <kuid:1:1>\n    location \"local\"\n"
                               "    folder \"a\"\n    keywords \"old\"\n  }\n}\nurls\n{\n}\n";
    folder.WriteFile("inst/UserData/kavtable.txt", legacy);
    folder.WriteFile("inst/UserData/kavtable.db.new", "half of a store");
    folder.WriteFile("inst/UserData/kavtable.db.new-wal", "its log");
    std::string error;
    {
        AssetTable table(folder.Path("inst"));
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->keywords, "old");
        ASSERT_TRUE(table.SetKeywords(KUID(1, 1, 0), "new", &error)) << error;
    }
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.db.new"));
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.db.new-wal"));
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt.old"), legacy);

    folder.WriteFile("inst/UserData/kavtable.txt", legacy);
    AssetTable table(folder.Path("inst"));
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->keywords, "new");
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.txt"));
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt.old.2"), legacy);
}

} // namespace
