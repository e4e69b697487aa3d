// The asset table's store through the installed tool and its daemon when the daemon may not
// use it. One changed bit in the first frame of the log a killed daemon left, with changes
// committed after it, stops the start (SQLite would drop those changes unseen, and the
// start-up repair would then move their folders to the trash), while a torn last frame is
// dropped as a kill leaves it. Every refusal (damage, another program holding the store, a
// newer daemon's store, files of another user) keeps the store's and its log's bytes and
// the folders where they are, and gives the advice that fits its cause. A repair whose save
// fails for another program's lock moves nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

    // Runs status and expects the start to be refused with the text that starts with
    // start and ends with end, and nothing changed: the store and its log keep their
    // bytes and the installed folders stay.
    void ExpectRefused(const std::string& start, const std::string& end) {
        const std::string store = ReadBytes(Store());
        const std::string log = ReadBytes(Companion("-wal"));
        const ToolResult refused = install_.Run({"status", kExampleKuids[0]});
        EXPECT_EQ(refused.exitCode, 255);
        const std::string prefix = "- The asset-database daemon could not start: " + start;
        const std::string suffix = end + ".\n- Init failed\n";
        EXPECT_EQ(refused.err.substr(0, prefix.size()), prefix) << refused.err;
        ASSERT_GE(refused.err.size(), suffix.size()) << refused.err;
        EXPECT_EQ(refused.err.substr(refused.err.size() - suffix.size()), suffix) << refused.err;
        EXPECT_TRUE(ReadBytes(Store()) == store) << "the store's bytes changed";
        EXPECT_TRUE(ReadBytes(Companion("-wal")) == log) << "the log's bytes changed";
        EXPECT_TRUE(fs::exists(UserData() / "local" / kExampleFolders[0] / "config.txt"));
        EXPECT_FALSE(fs::exists(UserData() / "trash" / kExampleFolders[0]));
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
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(
        "the asset table " + Store().string() + " cannot be used: its log " +
            Companion("-wal").string() +
            " is damaged: frame 1 does not match its checksum, and a change committed after it "
            "follows in frame ",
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

// A kill in the middle of an append leaves the last frame short: it is dropped, and the
// changes committed before it are kept.
TEST_F(TableStoreRefusalE2E, ATornLastFrameIsDropped) {
    ASSERT_NO_FATAL_FAILURE(InstallExamplesAndKill());
    const std::string log = ReadBytes(Companion("-wal"));
    e2e::WriteFile(Companion("-wal"), log.substr(0, log.size() - 100));
    for (const char* kuid : {kExampleKuids[0], kExampleKuids[1]}) {
        const ToolResult status = install_.Run({"status", kuid});
        EXPECT_EQ(status.exitCode, 0) << kuid << status.out << status.err;
    }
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
                "changed. End that program, or let it finish, and start again",
            ""));
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }

    // A newer daemon's store: moving it aside would lose what only the table holds. The
    // store is the daemon's own version now, the last it knows.
    int64_t own = 0;
    {
        TestConnection newer(Store());
        ASSERT_TRUE(newer.opened);
        sqlite3_stmt* version = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(newer.db, "PRAGMA user_version", -1, &version, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
        own = sqlite3_column_int64(version, 0);
        sqlite3_finalize(version);
        ASSERT_TRUE(newer.Exec(("PRAGMA user_version = " + std::to_string(own + 1)).c_str()));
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
        ASSERT_TRUE(back.opened &&
                    back.Exec(("PRAGMA user_version = " + std::to_string(own)).c_str()));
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
        EXPECT_NE(failed.out.find("database is locked"), std::string::npos) << failed.out;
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
