// The asset table's store through the installed tool and its daemon when the daemon may not
// use it. One changed bit in a frame of the log a killed daemon left, with changes
// committed after it, stops the start (SQLite would drop those changes unseen, and the
// start-up repair would then move their folders to the trash): in a frame's page, in the
// checksum stored in the frame before the last commit frame, and a block of zeros where a
// disk zeroes it over a commit frame with anything of the log after it (the log's order
// decides: every byte after a commit frame was written after that change was answered). A
// torn last frame, a kill in the middle of a change, or the last commit frame's header
// damaged with nothing after it, is dropped as a kill leaves it, with a line in the start
// log. A store file that is not a plain file (a named pipe, a link) is refused by
// name at once, and the file a link leads to is not changed, also for a daemon run as
// another user than root. A change another program left unfinished in a rollback journal is
// rolled back. Every refusal (damage, another program holding the store, a newer daemon's
// store, files of another user) keeps the bytes and times of change of the store, its log
// and its journal and the folders where they are, and gives the advice that fits its cause.
// A repair whose save fails for another program's lock moves nothing, and says so as the
// start does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "store_connection.h"
#include "support/test_paths.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::TestConnection;
using e2e::ToolResult;

const char* const kExamples[] = {"coal_wagon", "signal_box", "station_lamp"};
const char* const kExampleKuids[] = {"<kuid:414100:1001>", "<kuid:414100:1002>",
                                     "<kuid:414100:1003>"};
const char* const kExampleFolders[] = {"kuid_414100_1001_0", "kuid_414100_1002_0",
                                       "kuid_414100_1003_0"};
const std::string kMoveAsideEnd = " aside: the next start rebuilds the database from the asset "
                                  "folders";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

uint32_t BigEndianWord(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

// The frames of a log as SQLite's documented format lays them out: a 32-byte header that
// gives the page size at byte 8, then frames of a 24-byte header (the database's size
// after a commit at byte 4, else 0) and a page.
struct LogFrames {
    explicit LogFrames(const std::string& log)
        : frameBytes(24 + BigEndianWord(log, 8)), whole((log.size() - 32) / frameBytes) {
        for (size_t frame = 0; frame < whole; ++frame)
            if (BigEndianWord(log, At(frame + 1) + 4) != 0) lastCommit = frame + 1;
    }
    // Where frame n (from 1) starts.
    size_t At(size_t n) const { return 32 + (n - 1) * frameBytes; }

    size_t frameBytes;
    size_t whole;
    size_t lastCommit = 0; // the number (from 1) of the last whole commit frame; 0: none
};

// What a file of the store is: its type and, for a plain file, its bytes and the time of
// its last change (nanoseconds).
struct FileState {
    mode_t type = 0; // 0: not there
    std::string bytes;
    int64_t changed = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& path) {
    FileState state;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return state;
    state.type = status.st_mode & S_IFMT;
    if (!S_ISREG(status.st_mode)) return state;
    state.bytes = ReadBytes(path);
    state.changed = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    return state;
}

class TableStoreRefusalE2E : public testing::Test {
  protected:
    fs::path UserData() const { return install_.Root() / "UserData"; }
    fs::path Store() const { return UserData() / "kavtable.db"; }
    fs::path Companion(const char* ending) const { return Store().string() + ending; }

    void Install(const char* example) {
        const fs::path folder = test_support::SourceTree() / "examples" / example;
        const ToolResult result = install_.Run({"installfrompath", folder.string()});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    // Kills the daemon as a power cut or kill -KILL would: its log stays beside the store.
    void Kill() {
        for (pid_t pid : install_.DaemonProcesses())
            kill(pid, SIGKILL);
        ASSERT_TRUE(e2e::WaitFor([&] { return install_.DaemonProcesses().empty(); }));
        ASSERT_TRUE(fs::exists(Companion("-wal")));
    }
    // The examples installed one by one, each a change of its own in the log, and the
    // daemon killed.
    void InstallExamplesAndKill() {
        for (const char* example : kExamples)
            ASSERT_NO_FATAL_FAILURE(Install(example));
        ASSERT_NO_FATAL_FAILURE(Kill());
    }

    // The states of the store's files a refused start keeps as they were: all but the log's
    // index, which SQLite's first connection after a kill makes anew from the log.
    std::map<std::string, FileState> KeptFiles() const {
        std::map<std::string, FileState> states;
        for (const char* ending : {"", "-wal", "-journal"})
            states[ending] = StateOf(Companion(ending));
        return states;
    }

    // Runs status and expects the start to be refused with the text that starts with
    // start and ends with end, and nothing changed: the store, its log and its journal keep
    // their bytes and times of change, and the installed folders stay.
    void ExpectRefused(const std::string& start, const std::string& end) {
        const std::map<std::string, FileState> before = KeptFiles();
        const ToolResult refused = install_.Run({"status", kExampleKuids[0]});
        EXPECT_EQ(refused.exitCode, 255);
        const std::string prefix = "- The asset-database daemon could not start: " + start;
        const std::string suffix = end + ".\n- Init failed\n";
        EXPECT_EQ(refused.err.substr(0, prefix.size()), prefix) << refused.err;
        ASSERT_GE(refused.err.size(), suffix.size()) << refused.err;
        EXPECT_EQ(refused.err.substr(refused.err.size() - suffix.size()), suffix) << refused.err;
        const std::map<std::string, FileState> after = KeptFiles();
        for (const auto& [ending, state] : before)
            EXPECT_TRUE(after.at(ending) == state) << "kavtable.db" << ending << " changed";
        EXPECT_TRUE(fs::exists(UserData() / "local" / kExampleFolders[0] / "config.txt"));
        EXPECT_FALSE(fs::exists(UserData() / "trash" / kExampleFolders[0]));
    }

    // The schema version of the store the daemon made, its own.
    int64_t OwnVersion() const { return TestConnection(Store()).Number("PRAGMA user_version"); }

    // Leaves beside the store, switched to rollback-journal mode, the hot journal of a change
    // another program was making when it was killed: a table of a megabyte added in a
    // transaction, spilled into the store before its commit; the store and the journal as
    // they were then are put back in place.
    void LeaveHotJournal() {
        std::string killed;
        std::string journal;
        {
            TestConnection other(Store());
            ASSERT_TRUE(other.opened);
            for (const char* sql :
                 {"PRAGMA journal_mode = DELETE", "PRAGMA cache_size = 10", "BEGIN",
                  "CREATE TABLE filler(x)", "INSERT INTO filler VALUES(zeroblob(1000000))"})
                ASSERT_TRUE(other.Exec(sql)) << sql;
            killed = ReadBytes(Store());
            journal = ReadBytes(Companion("-journal"));
            ASSERT_TRUE(other.Exec("ROLLBACK"));
        }
        ASSERT_FALSE(journal.empty());
        e2e::WriteFile(Store(), killed);
        e2e::WriteFile(Companion("-journal"), journal);
    }

    // The start of the refusal of a log the check finds damaged, and why.
    std::string LogDamaged(const std::string& why) const {
        return "the asset table " + Store().string() + " cannot be used: its log " +
               Companion("-wal").string() + " is damaged: " + why;
    }

    std::string MoveAsideAll() const {
        return "; nothing was changed. Move " + Store().string() + ", " +
               Companion("-wal").string() + " and " + Companion("-shm").string() + kMoveAsideEnd;
    }

    Installation install_;
};

TEST_F(TableStoreRefusalE2E, ADamagedFrameOfTheLogWithCommittedChangesAfterItStopsTheStart) {
    ASSERT_NO_FATAL_FAILURE(InstallExamplesAndKill());
    std::string log = ReadBytes(Companion("-wal"));
    ASSERT_GT(log.size(), 1056u);
    log[1056] = static_cast<char>(log[1056] ^ 0x10);
    e2e::WriteFile(Companion("-wal"), log);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(LogDamaged("frame 1 does not match its checksum, and a "
                                                     "change committed after it follows in frame "),
                                          MoveAsideAll()));
    for (const char* folder : kExampleFolders)
        EXPECT_TRUE(fs::exists(UserData() / "local" / folder / "config.txt")) << folder;

    // The advice, followed: the table is rebuilt from the folders, every asset installed
    // and no folder taken to the trash.
    for (const char* ending : {"", "-wal", "-shm"})
        fs::rename(Companion(ending), install_.FilesFolder() / (std::string("aside") + ending));
    const ToolResult status = install_.Run({"status", kExampleKuids[2]});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
    for (const char* folder : kExampleFolders)
        EXPECT_TRUE(fs::exists(UserData() / "local" / folder / "config.txt")) << folder;
    EXPECT_TRUE(fs::is_empty(UserData() / "trash"));
}

// One bit of the checksum stored in the frame before the last commit frame: the commit frame
// runs on from the checksum that frame's own bytes give, so the change it commits is not
// dropped unseen.
TEST_F(TableStoreRefusalE2E, ADamagedStoredChecksumBeforeTheLastCommitFrameStopsTheStart) {
    ASSERT_NO_FATAL_FAILURE(InstallExamplesAndKill());
    std::string log = ReadBytes(Companion("-wal"));
    const LogFrames frames(log);
    ASSERT_GE(frames.lastCommit, 2u);
    const size_t damaged = frames.lastCommit - 1;
    log[frames.At(damaged) + 16 + 5] ^= 0x20;
    e2e::WriteFile(Companion("-wal"), log);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(
        LogDamaged("frame " + std::to_string(damaged) +
                   " does not match its checksum, and a change committed after it follows in "
                   "frame " +
                   std::to_string(frames.lastCommit)),
        MoveAsideAll()));
    for (const char* folder : kExampleFolders)
        EXPECT_TRUE(fs::exists(UserData() / "local" / folder / "config.txt")) << folder;
}

// A failing disk's 4 KiB block of zeros over the header of the first frame of the last
// change (the third install: its record, the record's index and its config's keywords): the
// block starts in the frame before, the commit frame of the second install, which was on disk
// before anything after it was written, so the log going on after that damaged commit frame
// stops the start instead of dropping the last change. The refusal names that frame, the
// first damaged one, and the frame after it.
TEST_F(TableStoreRefusalE2E, AZeroedBlockBeforeTheLastCommitFrameStopsTheStart) {
    ASSERT_NO_FATAL_FAILURE(InstallExamplesAndKill());
    std::string log = ReadBytes(Companion("-wal"));
    const LogFrames frames(log);
    ASSERT_GE(frames.lastCommit, 3u);
    size_t damaged = frames.lastCommit - 1;
    while (damaged > 1 && BigEndianWord(log, frames.At(damaged - 1) + 4) == 0)
        --damaged;
    ASSERT_GT(damaged, 1u) << "a commit frame before the last change";
    const size_t block = (frames.At(damaged) + 8) / 4096 * 4096;
    ASSERT_LT(block, frames.At(damaged));
    log.replace(block, 4096, std::string(4096, '\0'));
    e2e::WriteFile(Companion("-wal"), log);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(
        LogDamaged("frame " + std::to_string(damaged - 1) +
                   " does not match its checksum, and the log goes on after that commit frame, "
                   "in frame " +
                   std::to_string(damaged)),
        MoveAsideAll()));
}

// A failing disk's 512-byte sector of zeros where the checksum stored in a commit frame
// starts, with a commit frame after it: 64 frames in the log, the three installs and then
// changes of one frame each (the keywords of one asset). With the store's 4 KiB pages,
// frame 63's header ends a sector, so its page number, commit word and salts stay, and the
// commit frame after it runs on from neither of its checksums; but the daemon answered frame
// 63's change only once it was on disk, so the start stops instead of dropping the last two
// changes as a torn tail.
TEST_F(TableStoreRefusalE2E, AZeroedSectorOverACommitFramesChecksumStopsTheStart) {
    for (const char* example : kExamples)
        ASSERT_NO_FATAL_FAILURE(Install(example));
    const size_t frameCount = 64;
    for (int change = 0; LogFrames(ReadBytes(Companion("-wal"))).whole < frameCount; ++change) {
        ASSERT_LT(change, 64);
        install_.WriteFile("KeywordsDump.dat", std::string(kExampleKuids[0]) + " \"coal;" +
                                                   std::to_string(change) + "\"\r\n");
        const ToolResult result = install_.Run({"importkeywords"});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    ASSERT_NO_FATAL_FAILURE(Kill());
    std::string log = ReadBytes(Companion("-wal"));
    const LogFrames frames(log);
    ASSERT_EQ(frames.whole, frameCount);
    ASSERT_EQ(frames.lastCommit, frameCount);
    const size_t sector = frames.At(frameCount - 1) + 16;
    ASSERT_EQ(sector, 255488u);
    ASSERT_NE(BigEndianWord(log, sector - 12), 0u) << "frame 63 is a commit frame";
    log.replace(sector, 512, std::string(512, '\0'));
    e2e::WriteFile(Companion("-wal"), log);
    ASSERT_NO_FATAL_FAILURE(
        ExpectRefused(LogDamaged("frame 63 does not match its checksum, and the log goes on "
                                 "after that commit frame, in frame 64"),
                      MoveAsideAll()));
}

// The log's bytes with a failing disk's block of zeros of size bytes where the disk zeroes
// it: the block, from a multiple of its size, that holds the byte at holding, up to the end.
std::string ZeroedBlock(std::string log, size_t holding, size_t size) {
    const size_t at = holding / size * size;
    const size_t count = std::min(size, log.size() - at);
    return log.replace(at, count, count, '\0');
}

// The log's order decides what is damage: every byte after a commit frame was written after
// that change was answered. The three installs, then changes of one frame each up to frame 63
// (the keywords of one asset, "coal;0", "coal;1" and so on), then the install of a fourth
// asset, whose first frame, frame 64, commits nothing: the daemon killed after that frame,
// or in its header. With the store's 4 KiB pages frame 63's header ends a 512-byte sector.
// A block a disk zeroes over commit frame 63's checksum, or over the end of commit frame 62
// and the header of frame 63, with anything of the log after that commit frame, stops the
// start with nothing changed; a kill alone, or the last commit frame's header zeroed or a
// byte of its salts changed (no commit frame of the log any more, with nothing after it),
// is a torn tail, dropped with its line in the start log, the changes before it kept.
TEST_F(TableStoreRefusalE2E, TheLogsOrderDecidesWhatIsDamage) {
    for (const char* example : kExamples)
        ASSERT_NO_FATAL_FAILURE(Install(example));
    int change = 0;
    for (; LogFrames(ReadBytes(Companion("-wal"))).whole < 63; ++change) {
        ASSERT_LT(change, 57);
        install_.WriteFile("KeywordsDump.dat", std::string(kExampleKuids[0]) + " \"coal;" +
                                                   std::to_string(change) + "\"\r\n");
        const ToolResult result = install_.Run({"importkeywords"});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }
    const fs::path fourth = install_.FilesFolder() / "fourth";
    e2e::WriteFile(fourth / "config.txt",
                   "kuid <kuid:414100:7701>\nkind \"scenery\"\nusername \"Fourth\"\n");
    const ToolResult installed = install_.Run({"installfrompath", fourth.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    ASSERT_NO_FATAL_FAILURE(Kill());
    const std::string store = ReadBytes(Store());
    const std::string log = ReadBytes(Companion("-wal"));
    const std::string index = ReadBytes(Companion("-shm"));
    const LogFrames frames(log);
    ASSERT_GT(frames.whole, 64u);
    ASSERT_NE(BigEndianWord(log, frames.At(62) + 4), 0u) << "frame 62 is a commit frame";
    ASSERT_NE(BigEndianWord(log, frames.At(63) + 4), 0u) << "frame 63 is a commit frame";
    ASSERT_EQ(BigEndianWord(log, frames.At(64) + 4), 0u) << "frame 64 commits nothing";
    const size_t sector = frames.At(63) + 16;
    ASSERT_EQ(sector % 512, 0u);

    const std::string withFrame64 = log.substr(0, frames.At(65));
    const std::string withCutFrame64 = log.substr(0, frames.At(64) + 24);
    const std::string to63 = log.substr(0, frames.At(64));
    const std::string goesOn = "frame 63 does not match its checksum, and the log goes on after "
                               "that commit frame, in frame 64";
    const std::string goesOnAfter62 = "frame 62 does not match its checksum, and the log goes on "
                                      "after that commit frame, in frame 63";
    const std::string last = "coal;" + std::to_string(change - 1);
    const std::string beforeLast = "coal;" + std::to_string(change - 2);
    std::string salts = to63;
    salts[frames.At(63) + 13] ^= 0x08;
    const struct {
        const char* what;
        std::string log;
        std::string damage; // empty: the start drops a torn tail
        const char* dropped = "";
        std::string keywords = ""; // the last keywords kept
    } cases[] = {
        {"a kill after frame 64", withFrame64, "", "1 frame (4120 bytes)", last},
        {"a kill in frame 64's header", withCutFrame64, "", "a frame cut short (24 bytes)", last},
        {"a sector over commit frame 63's checksum, frame 64 after it",
         ZeroedBlock(withFrame64, sector, 512), goesOn},
        {"a sector over commit frame 63's checksum, frame 64 cut short after it",
         ZeroedBlock(withCutFrame64, sector, 512), goesOn + ", cut short"},
        {"a sector over the end of commit frame 62 and frame 63's header",
         ZeroedBlock(to63, frames.At(63), 512), goesOnAfter62},
        {"1 KiB over the end of commit frame 62 and frame 63's header",
         ZeroedBlock(to63, frames.At(63), 1024), goesOnAfter62},
        {"4 KiB over the end of commit frame 62 and frame 63's header",
         ZeroedBlock(to63, frames.At(63), 4096), goesOnAfter62},
        {"the last commit frame's header zeroed",
         std::string(to63).replace(frames.At(63), 24, 24, '\0'), "", "1 frame (4120 bytes)",
         beforeLast},
        {"a byte of the last commit frame's salts", salts, "", "1 frame (4120 bytes)", beforeLast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(install_.StopDaemon());
        e2e::WriteFile(Store(), store);
        e2e::WriteFile(Companion("-wal"), c.log);
        e2e::WriteFile(Companion("-shm"), index);
        fs::remove(UserData() / "kavdaemon.log");
        if (!c.damage.empty()) {
            ASSERT_NO_FATAL_FAILURE(ExpectRefused(LogDamaged(c.damage), MoveAsideAll()));
            continue;
        }
        const ToolResult status = install_.Run({"status", kExampleKuids[0]});
        EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
        EXPECT_NE(ReadBytes(UserData() / "kavdaemon.log")
                      .find(" of the asset table ended in " + std::string(c.dropped) +
                            " after its last committed change"),
                  std::string::npos)
            << ReadBytes(UserData() / "kavdaemon.log");
        ASSERT_EQ(install_.Run({"backupkeywords"}).exitCode, 0);
        EXPECT_NE(ReadBytes(install_.Root() / "KeywordsBackup.dat").find(c.keywords),
                  std::string::npos)
            << ReadBytes(install_.Root() / "KeywordsBackup.dat");
    }
}

// A kill in the middle of an append leaves the last frame short: it is dropped, and the
// changes committed before it are kept; the start log says how much was dropped.
TEST_F(TableStoreRefusalE2E, ATornLastFrameIsDropped) {
    ASSERT_NO_FATAL_FAILURE(InstallExamplesAndKill());
    std::string log = ReadBytes(Companion("-wal"));
    log.resize(log.size() - 100);
    e2e::WriteFile(Companion("-wal"), log);
    for (const char* kuid : {kExampleKuids[0], kExampleKuids[1]}) {
        const ToolResult status = install_.Run({"status", kuid});
        EXPECT_EQ(status.exitCode, 0) << kuid << status.out << status.err;
    }
    const LogFrames frames(log);
    const size_t torn = frames.whole - frames.lastCommit;
    const std::string count = torn == 0   ? std::string("a frame cut short")
                              : torn == 1 ? std::string("1 frame")
                                          : std::to_string(torn) + " frames";
    const std::string bytes = std::to_string(log.size() - frames.At(frames.lastCommit + 1));
    const std::string line = "the log " + Companion("-wal").string() +
                             " of the asset table ended in " + count + " (" + bytes +
                             " bytes) after its last committed change: a torn tail, dropped as "
                             "SQLite drops what a kill leaves; the last change the daemon "
                             "answered may be in it (a damaged commit frame is dropped as a torn "
                             "one is)\n";
    EXPECT_NE(ReadBytes(UserData() / "kavdaemon.log").find(line), std::string::npos)
        << ReadBytes(UserData() / "kavdaemon.log");
}

// A store a killed daemon left, with its log, refused for each cause in turn.
TEST_F(TableStoreRefusalE2E, EachRefusalKeepsTheStoreAndItsLogAndAdvisesAfterItsCause) {
    const std::string cannotUse = "the asset table " + Store().string() + " cannot be used: ";
    ASSERT_NO_FATAL_FAILURE(Install(kExamples[0]));
    ASSERT_NO_FATAL_FAILURE(Kill());

    // Damage: the store's application id zeroed (bytes 68 to 71 of its header).
    std::string store = ReadBytes(Store());
    const std::string whole = store;
    store.replace(68, 4, std::string(4, '\0'));
    e2e::WriteFile(Store(), store);
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(cannotUse + "it is not an asset table", MoveAsideAll()));
    e2e::WriteFile(Store(), whole);

    // Another program holds the store locked for writing: the daemon waits 20 ms for it.
    install_.SetEnv("KAVDAEMON_BUSY_MS", "20");
    {
        TestConnection other(Store());
        ASSERT_TRUE(other.opened);
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        ASSERT_NO_FATAL_FAILURE(ExpectRefused(
            "the asset table " + Store().string() +
                " is in use by another program (database is locked (code 5)); nothing was "
                "changed. End that program, or let it finish, and try again",
            ""));
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }

    // A newer daemon's store: moving it aside would lose what only the table holds.
    const int64_t own = OwnVersion();
    ASSERT_GE(own, 1);
    {
        TestConnection newer(Store());
        ASSERT_TRUE(newer.opened && newer.Exec("PRAGMA user_version = " + std::to_string(own + 1)));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(
        cannotUse + "it was written by a newer daemon (its schema is version " +
            std::to_string(own + 1) + ", and this daemon knows versions up to " +
            std::to_string(own) +
            "); nothing was changed. Run the newer KodrinUtil that wrote it: it reads the "
            "table, and moving the table aside would lose what only the table holds",
        ""));
    {
        TestConnection back(Store());
        ASSERT_TRUE(back.opened && back.Exec("PRAGMA user_version = " + std::to_string(own)));
    }
    const ToolResult status = install_.Run({"status", kExampleKuids[0]});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
}

// Runs the installation's daemon as the user, from its bin folder, its standard error into
// errors; its exit status, or -1. 99: the user cannot reach the daemon's folder.
int RunDaemonAs(const Installation& install, uid_t user, gid_t group, const fs::path& ipc,
                const fs::path& errors) {
    const int errorsFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (errorsFd < 0) return -1;
    const std::string bin = (install.Root() / "bin").string();
    const std::string daemon = install.Daemon().string();
    const std::string ipcVariable = "KODRIN_IPC_DIR=" + ipc.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
        if (!dropped || chdir(bin.c_str()) != 0 || access(daemon.c_str(), X_OK) != 0) _exit(99);
        dup2(errorsFd, STDERR_FILENO);
        const char* argv[] = {daemon.c_str(), nullptr};
        const char* envp[] = {ipcVariable.c_str(), "KAVDAEMON_IDLE_MS=1", nullptr};
        execve(daemon.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        _exit(98);
    }
    ::close(errorsFd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void ChownTree(const fs::path& root, uid_t user, gid_t group) {
    ASSERT_EQ(lchown(root.c_str(), user, group), 0) << root;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
}

// The installation run as another user while the store belongs to root: the refusal names
// the owner and the command that gives the store back, never a move aside, which would
// lose what only the table holds; followed, it lets the daemon start.
TEST_F(TableStoreRefusalE2E, AStoreOfAnotherUserIsRefusedWithTheCommandThatGivesItBack) {
    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "runs the daemon as the user nobody, which needs root";
    }
    ASSERT_NO_FATAL_FAILURE(Install(kExamples[0]));
    ASSERT_TRUE(install_.StopDaemon());
    const std::string store = ReadBytes(Store());
    ASSERT_NO_FATAL_FAILURE(ChownTree(UserData(), nobody->pw_uid, nobody->pw_gid));
    ASSERT_EQ(lchown(Store().c_str(), 0, 0), 0);
    const fs::path ipc = install_.FilesFolder() / "ipc-nobody";
    fs::create_directory(ipc);
    fs::permissions(ipc, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(lchown(ipc.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The user must reach the installation through the test's private folder.
    fs::permissions(install_.Root().parent_path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path errors = install_.FilesFolder() / "errors.txt";

    const int status = RunDaemonAs(install_, nobody->pw_uid, nobody->pw_gid, ipc, errors);
    if (status == 99) GTEST_SKIP() << "the user nobody cannot reach the temporary folder";
    EXPECT_EQ(status, 1);
    const std::string uid = std::to_string(nobody->pw_uid);
    EXPECT_EQ(ReadBytes(errors), "kavdaemon: the asset table " + Store().string() +
                                     " cannot be used: " + Store().string() +
                                     " belongs to the user root (uid 0), and the daemon runs as "
                                     "the user nobody (uid " +
                                     uid +
                                     "); nothing was changed. Give it back, as "
                                     "root: chown nobody " +
                                     Store().string() + "; then start again\n");
    EXPECT_TRUE(ReadBytes(Store()) == store) << "the store's bytes changed";
    EXPECT_FALSE(fs::exists(Companion("-wal")));
    EXPECT_FALSE(fs::exists(Companion("-shm")));

    ASSERT_EQ(lchown(Store().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(RunDaemonAs(install_, nobody->pw_uid, nobody->pw_gid, ipc, errors), 0)
        << ReadBytes(errors);
}

// A named pipe in the place of the log, or of the store itself, would hang the start for
// good: it is refused by name at once.
TEST_F(TableStoreRefusalE2E, ANamedPipeInAStoreFilesPlaceIsRefusedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Install(kExamples[0]));
    ASSERT_TRUE(install_.StopDaemon());
    const fs::path store = install_.FilesFolder() / "store.db";
    for (const char* ending : {"-wal", ""}) {
        SCOPED_TRACE(std::string("kavtable.db") + ending);
        if (*ending == '\0') fs::rename(Store(), store);
        ASSERT_EQ(mkfifo(Companion(ending).c_str(), 0600), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectRefused(
            "the asset table " + Store().string() +
                " cannot be used: " + Companion(ending).string() +
                " is a named pipe, not a plain file; nothing was changed. Move it aside and "
                "start again",
            ""));
        fs::remove(Companion(ending));
    }
    fs::rename(store, Store());
    const ToolResult status = install_.Run({"status", kExampleKuids[0]});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
}

// A link in the place of the store leads outside UserData: the daemon changes nothing
// through it (not even the mode of the file it leads to), also when it runs as a user other
// than root, who owns both; the advice, followed, lets it start.
TEST_F(TableStoreRefusalE2E, ALinkInTheStoresPlaceIsRefusedAndChangesNothingItLeadsTo) {
    ASSERT_NO_FATAL_FAILURE(Install(kExamples[0]));
    ASSERT_TRUE(install_.StopDaemon());
    const fs::path outside = install_.FilesFolder() / "outside.db";
    fs::rename(Store(), outside);
    fs::permissions(outside, fs::perms(0644), fs::perm_options::replace);
    fs::create_symlink(outside, Store());
    const FileState kept = StateOf(outside);
    const std::string refusal = "the asset table " + Store().string() +
                                " cannot be used: " + Store().string() + " is a link to " +
                                outside.string() +
                                ", and the daemon changes no file through a link; nothing was "
                                "changed. Move the file it leads to in its place and start again";
    const auto expectUnchanged = [&] {
        EXPECT_TRUE(StateOf(outside) == kept) << "the file the link leads to changed";
        EXPECT_EQ(fs::status(outside).permissions(), fs::perms(0644));
        for (const char* ending : {"-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(Companion(ending))) << ending;
            EXPECT_FALSE(fs::exists(outside.string() + ending)) << ending;
        }
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(refusal, ""));
    expectUnchanged();

    const struct passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 && nobody != nullptr) {
        ASSERT_NO_FATAL_FAILURE(ChownTree(UserData(), nobody->pw_uid, nobody->pw_gid));
        ASSERT_EQ(lchown(outside.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        const fs::path ipc = install_.FilesFolder() / "ipc-nobody";
        fs::create_directory(ipc);
        fs::permissions(ipc, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(lchown(ipc.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        fs::permissions(install_.Root().parent_path(), fs::perms::others_exec,
                        fs::perm_options::add);
        const fs::path errors = install_.FilesFolder() / "errors.txt";
        const int status = RunDaemonAs(install_, nobody->pw_uid, nobody->pw_gid, ipc, errors);
        if (status != 99) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(ReadBytes(errors), "kavdaemon: " + refusal + "\n");
            expectUnchanged();
        }
        ASSERT_NO_FATAL_FAILURE(ChownTree(UserData(), 0, 0));
        ASSERT_EQ(lchown(outside.c_str(), 0, 0), 0);
    }

    fs::remove(Store());
    fs::rename(outside, Store());
    const ToolResult status = install_.Run({"status", kExampleKuids[0]});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
}

// Another program killed in the middle of a change left a hot journal beside the store: a
// store refused under it keeps the journal and its own bytes (a connection that may write
// would roll the journal back); a store found whole is rolled back, as SQLite's own open
// rolls it back, and the start goes on.
TEST_F(TableStoreRefusalE2E, AChangeAnotherProgramLeftUnfinishedIsRolledBack) {
    ASSERT_NO_FATAL_FAILURE(Install(kExamples[0]));
    ASSERT_TRUE(install_.StopDaemon());
    const int64_t own = OwnVersion();
    ASSERT_GE(own, 1);
    {
        TestConnection newer(Store());
        ASSERT_TRUE(newer.opened && newer.Exec("PRAGMA journal_mode = DELETE") &&
                    newer.Exec("PRAGMA user_version = " + std::to_string(own + 1)));
    }
    ASSERT_NO_FATAL_FAILURE(LeaveHotJournal());
    ASSERT_NO_FATAL_FAILURE(ExpectRefused("the asset table " + Store().string() +
                                              " cannot be used: it was written by a newer daemon",
                                          ""));
    {
        TestConnection back(Store());
        ASSERT_TRUE(back.opened && back.Exec("PRAGMA user_version = " + std::to_string(own)));
    }
    ASSERT_FALSE(fs::exists(Companion("-journal")));
    ASSERT_NO_FATAL_FAILURE(LeaveHotJournal());

    const ToolResult status = install_.Run({"status", kExampleKuids[0]});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_FALSE(fs::exists(Companion("-journal")));
    EXPECT_FALSE(fs::exists(Store().string() + ".check"));
    TestConnection after(Store());
    EXPECT_EQ(after.Number("SELECT count(*) FROM sqlite_schema WHERE name = 'filler'"), 0);
    EXPECT_EQ(after.Number("SELECT count(*) FROM records"), 1);
}

// A repair whose save fails, because another program holds the store, moves nothing: the
// asset's folder is still missing, the copy it would bring back still in the trash and the
// record as it was, so a repair once the store is free mends the asset, and status then
// names what its folder holds.
TEST_F(TableStoreRefusalE2E, ARepairWhoseSaveFailsMovesNothingAndTheNextOneMendsTheAsset) {
    install_.SetEnv("KAVDAEMON_BUSY_MS", "20");
    const fs::path small = install_.FilesFolder() / "small";
    const auto install = [&](const char* name) {
        e2e::WriteFile(small / "config.txt", std::string("kuid <kuid:414100:7701>\nkind "
                                                         "\"scenery\"\nusername \"") +
                                                 name + "\"\n");
        const ToolResult result = install_.Run({"installfrompath", small.string()});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    };
    ASSERT_NO_FATAL_FAILURE(install("Small one"));
    ASSERT_EQ(install_.Run({"delete", "<kuid:414100:7701>"}).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(install("Small two"));
    const fs::path folder = UserData() / "local" / "kuid_414100_7701_0";
    const fs::path copy = UserData() / "trash" / "kuid_414100_7701_0";
    fs::remove_all(folder);
    {
        TestConnection other(Store());
        ASSERT_TRUE(other.opened && other.Exec("BEGIN IMMEDIATE"));
        const ToolResult failed = install_.Run({"repairdatabase"});
        EXPECT_NE(failed.out.find("Cannot save the asset table: "), std::string::npos)
            << failed.out;
        EXPECT_NE(failed.out.find("the asset table " + Store().string() +
                                  " is in use by another program (database is locked (code "
                                  "5)); nothing was changed. End that program, or let it "
                                  "finish, and try again"),
                  std::string::npos)
            << failed.out;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_NE(ReadBytes(copy / "config.txt").find("Small one"), std::string::npos);
        EXPECT_NE(install_.Run({"status", "<kuid:414100:7701>"}).out.find(" : Small two\n"),
                  std::string::npos);
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    const ToolResult mended = install_.Run({"repairdatabase"});
    EXPECT_NE(mended.out.find("an earlier copy of the asset came back from " + copy.string()),
              std::string::npos)
        << mended.out;
    EXPECT_NE(install_.Run({"status", "<kuid:414100:7701>"}).out.find(" : Small one\n"),
              std::string::npos);
    EXPECT_NE(ReadBytes(folder / "config.txt").find("Small one"), std::string::npos);
    EXPECT_EQ(install_.Run({"repairdatabase"}).out,
              "Repairing asset database (this may take some time)\nOK (0 Errors, 0 Warnings)\n");
}

} // namespace
