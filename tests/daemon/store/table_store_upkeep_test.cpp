// How the table store is kept: the daemon's connection logs every change and flushes it
// before it answers (journal mode WAL, synchronous FULL), also for a store left in
// rollback-journal mode; a lock another program holds is waited for up to the busy wait,
// so one released within it lets the change through, and one held past it is refused (as
// in use, at the start, and a change with the same words); the schema's versions: a store of an
// older version is upgraded one version a transaction, a failed upgrade leaves it at the last
// version reached whole, a newer daemon's store is refused without the advice to move it aside,
// and a store made with earlier versions only is written and read without the later tables.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "daemon/store/table_store.h"
#include "daemon/store/table_store_rows.h"
#include "engine/temp_folder.h"
#include "tests/daemon/support/store_programs.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::MakeStore;
using daemon_test::OtherProgram;
using daemon_test::StoreRecord;
using Milliseconds = std::chrono::milliseconds;

// What the start and a change say of a store another program holds locked.
std::string InUse(const std::string& path) {
    return "the asset table " + path +
           " is in use by another program (database is locked (code 5)); nothing was changed. "
           "End that program, or let it finish, and try again";
}

// Counts the pauses of the busy wait, which never sleeps; the daemon's wait comes back at
// the end.
class BusyWaitTest : public testing::Test {
  protected:
    void SetUp() override {
        TableStore::SetBusyWait(Milliseconds(50), [this](Milliseconds) {
            ++pauses_;
            if (onPause_) onPause_();
        });
    }
    void TearDown() override { TableStore::SetBusyWait(TableStore::kBusyWait); }

    TempFolder folder_;
    int pauses_ = 0;
    std::function<void()> onPause_;
};

TEST_F(BusyWaitTest, TheStoreLogsAndFlushesEveryChange) {
    for (const bool rollbackMode : {false, true}) {
        SCOPED_TRACE(rollbackMode ? "a store left in rollback-journal mode" : "a store");
        const std::string path = folder_.Path(rollbackMode ? "rollback.db" : "kavtable.db");
        ASSERT_NO_FATAL_FAILURE(MakeStore(path));
        if (rollbackMode) {
            ASSERT_TRUE(OtherProgram(path).Exec("PRAGMA journal_mode = DELETE"));
        }
        TableStore store;
        TableContents contents;
        std::string error;
        ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
        EXPECT_EQ(store.Setting("journal_mode"), "wal");
        EXPECT_EQ(store.Setting("synchronous"), "2"); // FULL
    }
}

TEST_F(BusyWaitTest, ALockReleasedWithinTheWaitLetsTheChangeThrough) {
    const std::string path = folder_.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    TableStore store;
    TableContents contents;
    std::string error;
    ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
    OtherProgram other(path);
    const AssetRecord second = StoreRecord(2);
    TableChange change;
    change.put = {&second};

    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    onPause_ = [&other] { other.Exec("COMMIT"); };
    EXPECT_TRUE(store.Write(change, error)) << error;
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(other.Number("SELECT count(*) FROM records"), 2);

    // Held past the wait: the change fails after the wait's five pauses of 10 ms.
    onPause_ = nullptr;
    pauses_ = 0;
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    EXPECT_FALSE(store.Write(change, error));
    EXPECT_EQ(error, InUse(path));
    EXPECT_EQ(pauses_, 5);
    ASSERT_TRUE(other.Exec("ROLLBACK"));
}

// A start that finds the store locked waits, then refuses it as in use and writes nothing.
TEST_F(BusyWaitTest, AStoreLockedPastTheWaitIsRefusedAsInUse) {
    const std::string path = folder_.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    ASSERT_TRUE(OtherProgram(path).Exec("PRAGMA journal_mode = DELETE"));
    const std::string before = folder_.ReadFile("kavtable.db");
    OtherProgram other(path);
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    TableStore store;
    TableContents contents;
    std::string error;
    EXPECT_FALSE(store.Open(path, error) && store.Read(contents, error));
    EXPECT_EQ(error, InUse(path));
    EXPECT_TRUE(folder_.ReadFile("kavtable.db") == before) << "the store's bytes changed";
    EXPECT_FALSE(folder_.Exists("kavtable.db-wal"));
}

// The daemon's versions and one more that adds a table (the next version, as the next change
// of the schema will be); then one more that fails half-way.
const int64_t kOwn = static_cast<int64_t>(TableStoreVersions().size());
SchemaVersions Plus(std::vector<SchemaVersion> more) {
    SchemaVersions versions = TableStoreVersions();
    versions.insert(versions.end(), more.begin(), more.end());
    return versions;
}
const SchemaVersions kNext = Plus({{"CREATE TABLE extra(x)"}});
const SchemaVersions kNextThenFailing =
    Plus({{"CREATE TABLE extra(x)"}, {"CREATE TABLE more(x)", "not a statement"}});

TEST(TableStoreSchema, AnOlderStoreIsUpgradedOneVersionATransaction) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    EXPECT_EQ(OtherProgram(path).Number("PRAGMA user_version"), kOwn);
    std::string error;
    {
        TableStore store(kNext);
        TableContents contents;
        ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
        ASSERT_EQ(contents.records.size(), 1u);
        EXPECT_EQ(contents.records[0].name, "Asset 1");
    }
    OtherProgram upgraded(path);
    EXPECT_EQ(upgraded.Number("PRAGMA user_version"), kOwn + 1);
    EXPECT_EQ(upgraded.Number("SELECT count(*) FROM extra"), 0);

    // An upgrade that fails leaves the store at the last version made whole: a store of the
    // daemon's version upgraded to the next, and not to the one after.
    const std::string failing = folder.Path("failing.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(failing));
    {
        TableStore store(kNextThenFailing);
        TableContents contents;
        EXPECT_TRUE(store.Open(failing, error));
        EXPECT_FALSE(store.Read(contents, error));
        EXPECT_EQ(error, "the asset table " + failing + " cannot be used: cannot upgrade it to " +
                             "version " + std::to_string(kOwn + 2) +
                             ": near \"not\": syntax error (code 1)");
    }
    OtherProgram stopped(failing);
    EXPECT_EQ(stopped.Number("PRAGMA user_version"), kOwn + 1);
    EXPECT_EQ(stopped.Number("SELECT count(*) FROM extra"), 0);
    EXPECT_EQ(stopped.Number("SELECT count(*) FROM sqlite_schema WHERE name = 'more'"), 0);

    // A new store is made through every version.
    ASSERT_NO_FATAL_FAILURE(MakeStore(folder.Path("new.db"), kNext));
    EXPECT_EQ(OtherProgram(folder.Path("new.db")).Number("PRAGMA user_version"), kOwn + 1);
}

TEST(TableStoreSchema, ANewerDaemonsStoreIsRefusedUnchanged) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path, kNext));
    const std::string before = folder.ReadFile("kavtable.db");
    TableStore store;
    std::string error;
    EXPECT_FALSE(store.Open(path, error));
    EXPECT_EQ(error, "the asset table " + path +
                         " cannot be used: it was written by a newer daemon (its schema is "
                         "version " +
                         std::to_string(kOwn + 1) + ", and this daemon knows versions up to " +
                         std::to_string(kOwn) +
                         "); nothing was changed. Run the newer KodrinUtil that wrote it: it "
                         "reads the table, and moving the table aside would lose what only the "
                         "table holds");
    EXPECT_TRUE(folder.ReadFile("kavtable.db") == before) << "the store's bytes changed";
    EXPECT_FALSE(folder.Exists("kavtable.db-wal"));
    EXPECT_FALSE(folder.Exists("kavtable.db-shm"));
}

// A store made with the first version only (as a test or a seed of an earlier daemon's store
// is made) takes a record with its config's keywords, and a change that forgets one, without
// the table version 4 adds; once upgraded, the keywords are kept.
TEST(TableStoreSchema, AStoreOfAnEarlierVersionIsWrittenWithoutTheTablesOfLaterOnes) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    const SchemaVersions first = {TableStoreVersions().front()};
    AssetRecord one = StoreRecord(1), two = StoreRecord(2);
    one.configKeywords = "brick;box";
    two.configKeywords = "shed";
    const TableValues values;
    TableChange contents;
    contents.put = {&one};
    contents.values = &values;
    std::string error;
    ASSERT_TRUE(TableStore::Create(path, contents, error, first)) << error;
    TableChange change;
    change.put = {&two};
    change.forget = {one.kuid};
    {
        TableStore store(first);
        TableContents read;
        ASSERT_TRUE(store.Open(path, error) && store.Read(read, error)) << error;
        ASSERT_TRUE(store.Write(change, error)) << error;
    }
    EXPECT_EQ(OtherProgram(path).Number("PRAGMA user_version"), 1);

    for (const char* keywords : {"", "shed"}) {
        TableStore store;
        TableContents read;
        ASSERT_TRUE(store.Open(path, error) && store.Read(read, error)) << error;
        ASSERT_EQ(read.records.size(), 1u);
        EXPECT_EQ(read.records[0].name, "Asset 2");
        EXPECT_EQ(read.records[0].configKeywords.value_or(""), keywords);
        ASSERT_TRUE(store.Write(change, error)) << error;
    }
}

} // namespace
