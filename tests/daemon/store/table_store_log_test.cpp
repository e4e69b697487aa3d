// The store's log kept in the order its check relies on (wal_frames.h): nothing the daemon
// writes has an older frame of the log's salts after it. A start empties a log that holds
// frames after those SQLite keeps, so a kill between the header and the page of a commit
// frame written after a kill in the middle of a change leaves a torn tail, never a damaged
// commit frame followed by frames of that earlier change; a change that fails writes no
// frame to the log, however large it is; and a commit that fails while SQLite writes its
// frames leaves none of them there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "daemon/store/table_store.h"
#include "daemon/store/wal_frames.h"
#include "engine/temp_folder.h"
#include "tests/daemon/support/store_programs.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::MakeStore;
using daemon_test::OtherProgram;
using daemon_test::StoreRecord;

constexpr size_t kFrameBytes = 24 + 4096;

void Put(TableStore& store, int32_t content) {
    const AssetRecord record = StoreRecord(content);
    TableChange change;
    change.put = {&record};
    std::string error;
    ASSERT_TRUE(store.Write(change, error)) << error;
}

// Records <7:first> to <7:last>, each with local data of that many bytes, and in change the
// pointers that put them all.
void RecordsWithData(int32_t first, int32_t last, size_t bytes, std::vector<AssetRecord>& records,
                     TableChange& change) {
    const std::string data(bytes, 'd');
    for (int32_t content = first; content <= last; ++content) {
        records.push_back(StoreRecord(content));
        ACSChunkRef soup;
        soup.SetNamedTagString("data", data.c_str());
        records.back().localData["data"] = soup;
    }
    for (const AssetRecord& record : records)
        change.put.push_back(&record);
}

// The names of the records a store holds, read by a start of its own.
std::vector<std::string> Names(const std::string& path) {
    TableStore store;
    TableContents contents;
    std::string error;
    EXPECT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
    std::vector<std::string> names;
    for (const AssetRecord& record : contents.records)
        names.push_back(record.name);
    return names;
}

// A kill in the middle of a change (another program's, whose frames SQLite wrote to the log
// before its commit), then a start that writes two changes and a kill between the header and
// the page of the second change's commit frame: its page is what the log held there before.
TEST(TableStoreLog, AKillAfterAStartThatFoundATornTailLeavesATornTailAgain) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    fs::create_directory(folder.Path("killed"));
    const std::string killed = folder.Path("killed/kavtable.db");
    {
        TableStore store;
        TableContents contents;
        std::string error;
        ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
        ASSERT_NO_FATAL_FAILURE(Put(store, 2));
        OtherProgram other(path);
        for (const char* sql :
             {"PRAGMA cache_size = 10", "BEGIN IMMEDIATE", "CREATE TABLE filler(x)",
              "INSERT INTO filler VALUES(zeroblob(100000))"})
            ASSERT_TRUE(other.Exec(sql)) << sql;
        folder.WriteFile("killed/kavtable.db", folder.ReadFile("kavtable.db"));
        folder.WriteFile("killed/kavtable.db-wal", folder.ReadFile("kavtable.db-wal"));
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    WalCheck check;
    std::string error;
    ASSERT_TRUE(CheckWalFile(killed + "-wal", check, error)) << error;
    ASSERT_GT(check.tornFrames, 10u) << "frames of the change cut short after those kept";

    std::string store;
    std::string before;
    std::string after;
    WalCheck beforeCheck;
    WalCheck afterCheck;
    {
        TableStore started;
        TableContents contents;
        ASSERT_TRUE(started.Open(killed, error) && started.Read(contents, error)) << error;
        EXPECT_EQ(fs::file_size(killed + "-wal"), 0u);
        ASSERT_NO_FATAL_FAILURE(Put(started, 3));
        store = folder.ReadFile("killed/kavtable.db");
        before = folder.ReadFile("killed/kavtable.db-wal");
        ASSERT_TRUE(CheckWalFile(killed + "-wal", beforeCheck, error)) << error;
        ASSERT_NO_FATAL_FAILURE(Put(started, 4));
        after = folder.ReadFile("killed/kavtable.db-wal");
        ASSERT_TRUE(CheckWalFile(killed + "-wal", afterCheck, error)) << error;
    }
    // Where the commit frame of the change of record 4 starts.
    const size_t commitFrame = 32 + (afterCheck.kept - 1) * kFrameBytes;
    std::string torn = after.substr(0, commitFrame + 24);
    if (before.size() > torn.size()) torn += before.substr(torn.size());
    fs::create_directory(folder.Path("again"));
    folder.WriteFile("again/kavtable.db", store);
    folder.WriteFile("again/kavtable.db-wal", torn);

    EXPECT_EQ(Names(folder.Path("again/kavtable.db")),
              (std::vector<std::string>{"Asset 1", "Asset 2", "Asset 3"}));
    // Dropped: the frames of that change before its commit frame, and that frame's header.
    const size_t frames = afterCheck.kept - beforeCheck.kept - 1;
    const std::string dropped = frames == 0   ? std::string("a frame cut short")
                                : frames == 1 ? std::string("1 frame")
                                              : std::to_string(frames) + " frames";
    EXPECT_NE(folder.ReadFile("again/kavdaemon.log")
                  .find("ended in " + dropped + " (" + std::to_string(frames * kFrameBytes + 24) +
                        " bytes)"),
              std::string::npos)
        << folder.ReadFile("again/kavdaemon.log");
}

// A change larger than SQLite's page cache that fails at its last record (refused by a
// trigger another program added) leaves the log as it was: none of its pages reached it.
TEST(TableStoreLog, AChangeThatFailsWritesNoFrameToTheLog) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    ASSERT_TRUE(OtherProgram(path).Exec(
        "CREATE TRIGGER refuse AFTER INSERT ON records WHEN (SELECT count(*) FROM records) > 800 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TableStore store;
    TableContents contents;
    std::string error;
    ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
    ASSERT_NO_FATAL_FAILURE(Put(store, 2));
    const std::string log = folder.ReadFile("kavtable.db-wal");

    std::vector<AssetRecord> records;
    TableChange change;
    RecordsWithData(3, 801, 4000, records, change);
    EXPECT_FALSE(store.Write(change, error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_TRUE(folder.ReadFile("kavtable.db-wal") == log) << "the log changed";

    ASSERT_NO_FATAL_FAILURE(Put(store, 3));
}

// Files of the process may grow to limit bytes at most while it lives (a write beyond fails,
// as on a full disk); the limit before comes back at its end.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
        signalBefore_ = signal(SIGXFSZ, SIG_IGN);
        const struct rlimit lower = {limit, before_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, signalBefore_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit before_ {};
    sighandler_t signalBefore_ = SIG_DFL;
};

// The log grows past the store file, then a change of several pages meets a file size limit
// a frame and a half past the log's end: its commit fails after SQLite wrote its first frame,
// which would be left after the frames SQLite keeps; the log is emptied instead, and the
// next change is stored.
TEST(TableStoreLog, ACommitThatFailsInTheMiddleOfItsFramesLeavesNoneOfThem) {
    TempFolder folder;
    const std::string path = folder.Path("kavtable.db");
    ASSERT_NO_FATAL_FAILURE(MakeStore(path));
    TableStore store;
    TableContents contents;
    std::string error;
    ASSERT_TRUE(store.Open(path, error) && store.Read(contents, error)) << error;
    for (int32_t content = 2; fs::file_size(path + "-wal") <= fs::file_size(path); ++content)
        ASSERT_NO_FATAL_FAILURE(Put(store, content));
    const std::string log = folder.ReadFile("kavtable.db-wal");

    std::vector<AssetRecord> records;
    TableChange change;
    RecordsWithData(100, 103, 3000, records, change);
    {
        const FileSizeLimit limit(log.size() + kFrameBytes + kFrameBytes / 2);
        EXPECT_FALSE(store.Write(change, error));
    }
    WalCheck check;
    ASSERT_TRUE(CheckWalFile(path + "-wal", check, error)) << error;
    EXPECT_FALSE(check.pastKept) << fs::file_size(path + "-wal") << " bytes against " << log.size();

    ASSERT_NO_FATAL_FAILURE(Put(store, 200));
    EXPECT_EQ(Names(path).back(), "Asset 200");
}

} // namespace
