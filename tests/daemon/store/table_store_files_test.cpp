// The files of the table store at the start: a file in a store file's place that is not a
// plain file (a named pipe, which would hang the start; a link, through which nothing may
// be changed; a folder), or one with another name (a hard link), is refused by name at
// once, and the file a link leads to, or its other name, keeps its mode and bytes; a change
// another program left unfinished in a rollback journal is rolled back, as SQLite's own open
// does, keeping what only the table holds; a refused start changes no byte, time of change
// or mode of the store, its log or its journal, also where a connection that may write would
// roll the journal back; and a torn tail of the log, dropped, is noted in the start log with
// its frames and bytes. The installation's path holds a space, so advice run as printed
// shows that its paths are quoted.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "daemon/assets/asset_table.h"
#include "daemon/store/table_store.h"
#include "daemon/store/table_store_schema.h"
#include "engine/temp_folder.h"
#include "file_mode.h"
#include "tests/daemon/support/keyworded_table.h"

namespace {

namespace fs = std::filesystem;

const KUID kAsset(1, 1, 0);
// A name with a space, as a user's may have: every path in advice must be quoted.
const std::string kInstallation = "my inst";
const std::string kStore = kInstallation + "/UserData/kavtable.db";
const char* const kStoreFiles[] = {"", "-wal", "-shm", "-journal"};
// The files a refused start keeps as they were: all but the log's index, which SQLite's
// first connection after a kill makes anew from the log.
const char* const kKeptFiles[] = {"", "-wal", "-journal"};

std::string OpenFails(const TempFolder& folder) {
    AssetTable table(folder.Path(kInstallation));
    std::string error;
    EXPECT_FALSE(table.Open(error));
    return error;
}

void RunSql(const TempFolder& folder, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.Path(kStore).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    for (const std::string& sql : statements)
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

// The first row's first column of a query on a connection of the test's own; -1 when it
// cannot be read.
int64_t Number(const TempFolder& folder, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int64_t number = -1;
    if (sqlite3_open_v2(folder.Path(kStore).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        number = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return number;
}

// Leaves beside the store, in rollback-journal mode, the hot journal of a change another
// program was making when it was killed: a table of a megabyte added in a transaction,
// spilled into the store file before its commit, and the store and journal as they were
// then put back in place.
void LeaveHotJournal(const TempFolder& folder) {
    const std::string store = folder.Path(kStore);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    for (const char* sql :
         {"PRAGMA journal_mode = DELETE", "PRAGMA cache_size = 10", "BEGIN",
          "CREATE TABLE filler(x)", "INSERT INTO filler VALUES(zeroblob(1000000))"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    const std::string killed = folder.ReadFile(kStore);
    const std::string journal = folder.ReadFile(std::string(kStore) + "-journal");
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
    folder.WriteFile(kStore, killed);
    folder.WriteFile(std::string(kStore) + "-journal", journal);
    // A connection that only reads cannot read the store past it.
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_extended_errcode(db), SQLITE_READONLY_ROLLBACK);
    sqlite3_close(db);
}

// The store, its log and its index as a killed daemon leaves them, after a change of its
// own (keywords over several pages, so over several frames of the log) and then one by
// another program (run on the store while the daemon has it open).
void LeaveKilledDaemonsFiles(const TempFolder& folder, const std::vector<std::string>& other) {
    std::map<std::string, std::string> files;
    {
        AssetTable table(folder.Path(kInstallation));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.SetKeywords(kAsset, std::string(10000, 'k'), &error)) << error;
        ASSERT_NO_FATAL_FAILURE(RunSql(folder, other));
        for (const char* ending : {"", "-wal", "-shm"})
            files[ending] = folder.ReadFile(kStore + std::string(ending));
    }
    for (const auto& [ending, bytes] : files)
        folder.WriteFile(kStore + ending, bytes);
    ASSERT_FALSE(files["-wal"].empty());
}

struct FileState {
    bool exists = false;
    std::string bytes;
    int64_t changed = 0; // the time of its last change, in nanoseconds
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> KeptFiles(const TempFolder& folder) {
    std::map<std::string, FileState> states;
    for (const char* ending : kKeptFiles) {
        const std::string path = folder.Path(kStore + std::string(ending));
        struct stat status {};
        FileState& state = states[ending];
        state.exists = ::lstat(path.c_str(), &status) == 0;
        if (!state.exists) continue;
        state.bytes = folder.ReadFile(kStore + std::string(ending));
        state.changed = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
        state.mode = status.st_mode;
    }
    return states;
}

enum class Kind { kPipe, kLink, kFolder };

// Puts a file of the kind at the name of the store's file (the store itself moved to
// "elsewhere" first); a link leads to "elsewhere/kavtable.db<ending>", a file of mode 0644.
void PutInPlace(const TempFolder& folder, const std::string& ending, Kind kind) {
    const std::string name = folder.Path(kStore + ending);
    const std::string target = folder.Path("elsewhere/kavtable.db" + ending);
    folder.MakeFolder("elsewhere");
    if (ending.empty()) {
        fs::rename(name, target);
    } else {
        folder.WriteFile("elsewhere/kavtable.db" + ending, "the file outside");
    }
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    switch (kind) {
    case Kind::kPipe:
        ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        break;
    case Kind::kLink:
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
        break;
    case Kind::kFolder:
        ASSERT_TRUE(fs::create_directory(name));
        break;
    }
}

TEST(TableStoreFiles, AFileOfTheStoreThatIsNotAPlainFileIsRefusedByNameAtOnce) {
    for (const char* ending : kStoreFiles) {
        for (const Kind kind : {Kind::kPipe, Kind::kLink, Kind::kFolder}) {
            SCOPED_TRACE(std::string("kavtable.db") + ending + ", kind " +
                         std::to_string(static_cast<int>(kind)));
            TempFolder folder;
            ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
            ASSERT_NO_FATAL_FAILURE(PutInPlace(folder, ending, kind));
            const std::string target = folder.Path("elsewhere/kavtable.db" + std::string(ending));
            const std::string outside =
                folder.ReadFile("elsewhere/kavtable.db" + std::string(ending));
            const std::string name = folder.Path(kStore + std::string(ending));
            const std::string cause =
                kind == Kind::kLink
                    ? name + " is a link to " + target +
                          ", and the daemon changes no file through a link; nothing was "
                          "changed. Move the file it leads to in its place and start again"
                    : name + (kind == Kind::kPipe ? " is a named pipe" : " is a folder") +
                          ", not a plain file; nothing was changed. Move it aside and start again";
            EXPECT_EQ(OpenFails(folder),
                      "the asset table " + folder.Path(kStore) + " cannot be used: " + cause);
            EXPECT_EQ(daemon_test::ModeOf(target), 0644u);
            EXPECT_EQ(folder.ReadFile("elsewhere/kavtable.db" + std::string(ending)), outside);
            for (const std::string made : {"-wal", "-shm"}) {
                if (made != ending) {
                    EXPECT_FALSE(folder.Exists(kStore + made)) << made;
                }
            }
        }
    }
}

// The advice for a linked store, followed: the file it led to, moved in its place, is read.
TEST(TableStoreFiles, ALinkedStoreReplacedByItsFileIsRead) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
    ASSERT_NO_FATAL_FAILURE(PutInPlace(folder, "", Kind::kLink));
    OpenFails(folder);
    fs::remove(folder.Path(kStore));
    fs::rename(folder.Path("elsewhere/kavtable.db"), folder.Path(kStore));
    AssetTable table(folder.Path(kInstallation));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.Find(kAsset));
    EXPECT_EQ(table.Find(kAsset)->keywords, "coal;open");
}

// A file of the store with a second name (a hard link) outside UserData: making it private
// would change the file under its other name too, so it is refused by name at once, and the
// way out, run as printed (a copy of its own put in its place), loses nothing.
TEST(TableStoreFiles, AFileOfTheStoreWithAnotherNameIsRefusedByName) {
    for (const char* ending : kStoreFiles) {
        SCOPED_TRACE(std::string("kavtable.db") + ending);
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
        ASSERT_NO_FATAL_FAILURE(LeaveKilledDaemonsFiles(folder, {}));
        if (std::string(ending) == "-journal") folder.WriteFile(kStore + std::string(ending), "");
        const std::string name = folder.Path(kStore + std::string(ending));
        const std::string other = folder.Path("elsewhere");
        ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
        ASSERT_EQ(chmod(other.c_str(), 0644), 0);
        const std::string bytes = folder.ReadFile("elsewhere");
        const std::map<std::string, FileState> before = KeptFiles(folder);

        const std::string command =
            "cp -p '" + name + "' '" + name + ".own' && mv '" + name + ".own' '" + name + "'";
        EXPECT_EQ(OpenFails(folder), "the asset table " + folder.Path(kStore) +
                                         " cannot be used: " + name +
                                         " has another name (a hard link: 2 names), and the "
                                         "daemon changes no file through a link; nothing was "
                                         "changed. Put a copy of its own in its place (" +
                                         command + ") and start again");
        EXPECT_TRUE(KeptFiles(folder) == before) << "a file of the store changed";
        EXPECT_EQ(daemon_test::ModeOf(other), 0644u);

        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        {
            AssetTable table(folder.Path(kInstallation));
            std::string error;
            ASSERT_TRUE(table.Open(error)) << error;
            EXPECT_EQ(table.Find(kAsset)->keywords, std::string(10000, 'k'));
            if (fs::exists(name)) {
                EXPECT_EQ(daemon_test::ModeOf(name), 0600u);
            }
        }
        EXPECT_EQ(daemon_test::ModeOf(other), 0644u);
        EXPECT_EQ(folder.ReadFile("elsewhere"), bytes);
    }
}

// Another program killed in the middle of a change left a hot journal: the change is rolled
// back as SQLite's own open rolls it back, and what only the table holds is kept.
TEST(TableStoreFiles, AChangeAnotherProgramLeftUnfinishedIsRolledBack) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
    ASSERT_NO_FATAL_FAILURE(LeaveHotJournal(folder));
    {
        AssetTable table(folder.Path(kInstallation));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(kAsset));
        EXPECT_EQ(table.Find(kAsset)->keywords, "coal;open");
        EXPECT_FALSE(folder.Exists(std::string(kStore) + "-journal"));
        for (const char* copy : kStoreFiles)
            EXPECT_FALSE(folder.Exists(kStore + std::string(".check") + copy)) << copy;
    }
    EXPECT_EQ(Number(folder, "SELECT count(*) FROM sqlite_schema WHERE name = 'filler'"), 0);
    EXPECT_EQ(Number(folder, "SELECT count(*) FROM records"), 1);
}

// A refused start changes nothing of the store, its log or its journal, not even where a
// connection that may write would: a journal it would roll back.
TEST(TableStoreFiles, ARefusedStartChangesNoFileOfTheStore) {
    const std::string newer =
        "PRAGMA user_version = " + std::to_string(TableStoreVersions().size() + 1);
    const struct {
        const char* what;
        std::function<void(const TempFolder&)> leave;
        const char* cause;
    } cases[] = {
        {"a killed daemon's log and index, a newer daemon's version in the log",
         [&](const TempFolder& folder) { LeaveKilledDaemonsFiles(folder, {newer}); },
         "it was written by a newer daemon"},
        {"a hot journal over a newer daemon's store",
         [&](const TempFolder& folder) {
             RunSql(folder, {"PRAGMA journal_mode = DELETE", newer});
             LeaveHotJournal(folder);
         },
         "it was written by a newer daemon"},
        {"a hot journal over a damaged record",
         [](const TempFolder& folder) {
             RunSql(folder, {"PRAGMA journal_mode = DELETE"});
             std::string bytes = folder.ReadFile(kStore);
             const size_t at = bytes.find("coal;open");
             ASSERT_NE(at, std::string::npos);
             bytes[at] = 'g';
             folder.WriteFile(kStore, bytes);
             LeaveHotJournal(folder);
         },
         "record 1 is damaged: its values do not match their sum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
        ASSERT_NO_FATAL_FAILURE(c.leave(folder));
        const std::map<std::string, FileState> before = KeptFiles(folder);
        const std::string start = "the asset table " + folder.Path(kStore) + " cannot be used: ";
        EXPECT_EQ(OpenFails(folder).substr(0, start.size() + strlen(c.cause)), start + c.cause);
        EXPECT_TRUE(KeptFiles(folder) == before) << "a file of the store changed";
        for (const char* copy : kStoreFiles)
            EXPECT_FALSE(folder.Exists(kStore + std::string(".check") + copy)) << copy;
    }
}

// The whole frames and bytes of the log after its last commit frame, counted here from the
// log's header and frame headers.
void CountTornTail(const std::string& log, uint64_t& frames, uint64_t& bytes) {
    const auto word = [&log](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(log[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(log[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(log[at + 2])) << 8 |
               static_cast<uint8_t>(log[at + 3]);
    };
    const size_t frameBytes = 24 + word(8);
    const size_t whole = (log.size() - 32) / frameBytes;
    size_t kept = 0;
    for (size_t frame = 0; frame < whole; ++frame)
        if (word(32 + frame * frameBytes + 4) != 0) kept = frame + 1;
    frames = whole - kept;
    bytes = log.size() - 32 - kept * frameBytes;
}

// A log whose last commit frame a kill cut short: the start drops the change's frames, as
// SQLite does, and says so in the start log.
TEST(TableStoreFiles, ATornTailDroppedIsNotedInTheStartLog) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder, kInstallation));
    ASSERT_NO_FATAL_FAILURE(LeaveKilledDaemonsFiles(folder, {}));
    std::string log = folder.ReadFile(std::string(kStore) + "-wal");
    log.resize(log.size() - 100);
    folder.WriteFile(std::string(kStore) + "-wal", log);
    uint64_t frames = 0;
    uint64_t bytes = 0;
    CountTornTail(log, frames, bytes);
    ASSERT_GT(frames, 0u);
    fs::remove(folder.Path(kInstallation + "/UserData/kavdaemon.log"));
    {
        AssetTable table(folder.Path(kInstallation));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        EXPECT_EQ(table.Find(kAsset)->keywords, "coal;open");
    }
    const std::string line = "the log " + folder.Path(kStore) +
                             "-wal of the asset table ended in " + std::to_string(frames) +
                             (frames == 1 ? " frame (" : " frames (") + std::to_string(bytes) +
                             " bytes) after its last committed change: a torn tail, dropped as "
                             "SQLite drops what a kill leaves; the last change the daemon "
                             "answered may be in it (a damaged commit frame is dropped as a torn "
                             "one is)\n";
    const std::string written = folder.ReadFile(kInstallation + "/UserData/kavdaemon.log");
    ASSERT_GE(written.size(), line.size());
    EXPECT_EQ(written.substr(written.size() - line.size()), line) << written;
}

} // namespace
