// Why no daemon can serve the database, judged from the files a daemon leaves (its lock,
// holder file, start failure file and the discovery block of its IPC folder), with this
// process standing in as the holder: a holder that publishes through this client's IPC
// folder is waited for, one that publishes elsewhere is named with the folder to use, one
// whose discovery files are gone or whose holder file does not read is named as the process
// to end, one that is stopped or does not answer as the process to kill, one still starting
// is waited for, and the daemon this start launched is judged by what it left. The start
// asks once after each failed attempt and once more when the attempts are spent.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ipc/database_lock.h"
#include "foundation/ipc/ipc_names.h"
#include "foundation/ipc/start_failure.h"
#include "kav_client_test_peer.h"
#include "kav_test_installation.h"
#include "kav_user_data_scope.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/kav/kav_unreachable_database.h"
#include "link/kav/kav_user_data.h"

namespace {

namespace fs = std::filesystem;

std::string Le32String(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A process that has ended and been reaped.
pid_t EndedProcess() {
    pid_t pid = 0;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
    waitpid(pid, nullptr, 0);
    return pid;
}

class KAVUnreachableDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(install_.Ok());
        ASSERT_TRUE(userDataScope_.Set(install_.Install()));
        ASSERT_TRUE(BuildDiscoveryNames(KAVUserData::GetDatabasePath().View(), names_));
        userData_ = install_.Path("UserData");
        for (const std::string& folder : {install_.Ipc(), otherIpc_}) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all);
        }
    }
    void TearDown() override { KAVStartSchedule::Reset(); }

    // This process holds the database, publishing port 4000 through folder.
    void Hold(const std::string& folder) {
        std::string failure;
        ASSERT_EQ(lock_.Acquire(userData_, folder, failure), DatabaseLock::Result::kTaken);
        ASSERT_TRUE(lock_.SetPublishedPort(port_));
    }
    // The discovery block of folder names owner and port, as the daemon's Publish leaves it.
    void WriteBlock(const std::string& folder, int32_t owner, int32_t port) const {
        std::ofstream(DiscoveryFilePath(folder, names_.blockName, kBlockFileEnding),
                      std::ios::binary)
            << Le32String(getpid()) + Le32String(owner) + Le32String(-1) + Le32String(0) +
                   Le32String(3) + Le32String(1) + Le32String(0) + Le32String(0) + Le32String(port);
    }
    std::string Ask(const KAVLaunch& launch = {}) const {
        return KAVUnreachableDatabase(KAVUserData::GetDatabasePath(), launch);
    }
    std::string Substituted(std::string text) const {
        const std::pair<std::string, std::string> marks[] = {
            {"$U", userData_}, {"$I", install_.Ipc()}, {"$O", otherIpc_}, {"%", kPid}};
        for (const auto& [mark, value] : marks) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        }
        return text;
    }

    ResolverUser resolverUser_; // the link's transports look the loopback address up
    RawDaemonPeer peer_;        // the holder's port: accepts and greets when a test says so
    const int32_t port_ = peer_.Port();
    const std::string kPid = std::to_string(getpid());
    KavTestInstallation install_;
    KavUserDataScope userDataScope_;
    KAVDiscoveryNames names_;
    std::string userData_;
    std::string otherIpc_ = install_.Root() + "/other-ipc";
    DatabaseLock lock_;
};

TEST_F(KAVUnreachableDatabaseTest, AHolderOutOfReachIsNamedWithWhatToDo) {
    const std::string gone = "The asset database in $U is served by the daemon process %, but "
                             "its discovery files in $I are gone, so no client can reach it; "
                             "end that process (kill %) and run the command again.";
    const struct {
        const char* name;
        bool other;    // the holder publishes through the other folder
        int32_t owner; // in the holder's block; 0: no block file
        int32_t port;
        std::string reason;
        bool greets = false; // the holder answers a handshake
    } cases[] = {
        {"reachable here", false, getpid(), port_, ""},
        {"reachable elsewhere", true, getpid(), port_,
         "The asset database in $U is served by the daemon process %, found through the IPC "
         "folder $O, not through this one ($I); set KODRIN_IPC_DIR=$O to use it.",
         true},
        {"no block here", false, 0, 0, gone},
        {"another owner here", false, getpid() + 1, port_, gone},
        {"another port here", false, getpid(), port_ + 1, gone},
        {"block cleared here", false, -1, 0, gone},
        {"no block elsewhere", true, 0, 0,
         "The asset database in $U is served by the daemon process %, but its discovery files "
         "in $O are gone, so no client can reach it; end that process (kill %) and run the "
         "command again."},
    };
    for (const auto& c : cases) {
        const std::string folder = c.other ? otherIpc_ : install_.Ipc();
        fs::remove(DiscoveryFilePath(folder, names_.blockName, kBlockFileEnding));
        if (c.owner != 0) WriteBlock(folder, c.owner, c.port);
        Hold(folder);
        PeerScript holder([&] {
            if (c.greets) {
                EXPECT_TRUE(peer_.AcceptAndGreet() && peer_.ReadInt32() == 1) << c.name;
            }
        });
        EXPECT_EQ(Ask(), Substituted(c.reason)) << c.name;
        holder.Join();
        lock_.Release();
    }
}

// A holder that takes the link and never answers is named as the process to kill: through
// this client's IPC folder once every attempt of the start met its silence, through
// another folder once a handshake there has gone unanswered for as long, before the user
// is sent to that folder.
TEST_F(KAVUnreachableDatabaseTest, AHolderThatDoesNotAnswerIsNamedAsTheProcessToKill) {
    KAVStartSchedule::SetAnswerWaitMs(20);
    const std::string silent = "The asset database in $U is held by the daemon process %, which "
                               "does not answer; end that process (kill -KILL %) and run the "
                               "command again.";
    LoopbackListener mute(4); // takes links and never reads them
    const int32_t mutePort = mute.Port();
    const struct {
        const char* name;
        bool other;
        bool spent;
        int32_t unanswered; // the port the last attempt got no answer from
        std::string reason;
    } cases[] = {
        {"here, attempts left", false, false, mutePort, ""},
        {"here, attempts spent", false, true, mutePort, silent},
        {"here, another port unanswered", false, true, mutePort + 1, ""},
        {"here, every attempt found no port", false, true, 0, ""},
        {"elsewhere", true, false, 0, silent},
    };
    for (const auto& c : cases) {
        const std::string folder = c.other ? otherIpc_ : install_.Ipc();
        std::string failure;
        ASSERT_EQ(lock_.Acquire(userData_, folder, failure), DatabaseLock::Result::kTaken);
        ASSERT_TRUE(lock_.SetPublishedPort(mutePort));
        WriteBlock(folder, getpid(), mutePort);
        KAVLaunch launch;
        launch.attemptsSpent = c.spent;
        launch.unansweredPort = c.unanswered;
        EXPECT_EQ(Ask(launch), Substituted(c.reason)) << c.name;
        lock_.Release();
    }
}

// The whole start against a holder of this client's IPC folder that takes every link and
// stays silent: every attempt waits out the answer, none waits again, and the holder is
// named as the one to kill, not the launched daemon's words that it found the database
// served.
TEST_F(KAVUnreachableDatabaseTest, AStartMeetingASilentHolderNamesIt) {
    KAVStartSchedule::SetAnswerWaitMs(20);
    LoopbackListener mute(2 * KAVStartSchedule::kAttempts);
    Hold(install_.Ipc());
    ASSERT_TRUE(lock_.SetPublishedPort(mute.Port()));
    WriteBlock(install_.Ipc(), getpid(), mute.Port());
    int lookUps = 0;
    std::vector<int64_t> sleeps;
    KAVClientEnvironment environment;
    environment.databasePath = [] { return KAVUserData::GetDatabasePath(); };
    environment.lookUpPort = [&](const Kiv::File::Path&) {
        ++lookUps;
        return static_cast<int32_t>(mute.Port());
    };
    environment.launchDaemon = [this] {
        WriteStartFailure(userData_, getpid(),
                          "the database in " + userData_ + " is served by process " + kPid);
        return static_cast<uint32_t>(getpid());
    };
    environment.sleep = [&sleeps](int64_t ms) { sleeps.push_back(ms); };
    environment.unreachable = KAVUnreachableDatabase;
    KAVClient::SetEnvironment(environment);
    KAVClientStartOptions options;
    options.relaunch = false;
    EXPECT_FALSE(KAVClient::Start(options));
    EXPECT_EQ(KAVClient::StartRefusal(),
              Substituted("The asset database in $U is held by the daemon process %, which does "
                          "not answer; end that process (kill -KILL %) and run the command "
                          "again."));
    EXPECT_EQ(lookUps, KAVStartSchedule::kAttempts);
    EXPECT_TRUE(sleeps.empty());
    KAVClient::ResetEnvironment();
}

// A holder stopped by a signal cannot answer whatever the attempts: it is named at once, as
// the process to kill (a stopped process would keep a plain kill pending), whether it
// serves or was stopped while starting, and is never waited for as starting.
TEST_F(KAVUnreachableDatabaseTest, AStoppedHolderIsNamedAtOnce) {
    struct StoppedChild {
        pid_t pid = 0;
        ~StoppedChild() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } child;
    char program[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {program, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child.pid, program, nullptr, nullptr, argv, environ), 0);
    const pid_t stopped = child.pid;
    ASSERT_EQ(kill(stopped, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
    ASSERT_TRUE(WIFSTOPPED(status));
    Hold(install_.Ipc());
    // The lock is this process's; the holder file names the stopped one.
    const std::string pid = std::to_string(stopped);
    std::string said = "The asset database in " + userData_ + " is held by the daemon process ";
    said += pid + ", which is stopped and does not answer; end that process (kill -KILL ";
    said += pid + ") and run the command again.";
    for (const std::string& third : {std::to_string(port_), std::string("starting")}) {
        std::ofstream(userData_ + "/kavdaemon.holder")
            << pid + "\n" + install_.Ipc() + "\n" + third + "\n";
        EXPECT_EQ(Ask(), said) << third;
        EXPECT_EQ(KAVStartingDaemon(KAVUserData::GetDatabasePath()), 0) << third;
    }
}

// A holder that says it is starting (it reads and repairs the database before it publishes
// its port) is working: while it lives it is waited for, and a start that gives up on it
// says that it is still starting and will finish, never that it is to be ended. Once it
// publishes its port, or withdraws it, or has ended, it is not starting.
TEST_F(KAVUnreachableDatabaseTest, AStartingHolderIsWaitedForAndNeverNamedToBeEnded) {
    const Kiv::File::Path database = KAVUserData::GetDatabasePath();
    std::string failure;
    ASSERT_EQ(lock_.Acquire(userData_, install_.Ipc(), failure), DatabaseLock::Result::kTaken);
    EXPECT_EQ(KAVStartingDaemon(database), getpid());
    EXPECT_EQ(Ask(), "");
    EXPECT_EQ(Ask({true, static_cast<uint32_t>(getpid()), false}), "");
    EXPECT_EQ(Ask({true, static_cast<uint32_t>(getpid()), true}),
              Substituted("The asset-database daemon process % is still starting (reading and "
                          "repairing the database in $U) after as long as a command waits for "
                          "it; it goes on by itself, so run the command again once it has "
                          "finished."));

    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    std::ofstream(userData_ + "/kavdaemon.holder")
        << std::to_string(ended) + "\n" + install_.Ipc() + "\nstarting\n";
    EXPECT_EQ(KAVStartingDaemon(database), 0);
    ASSERT_TRUE(lock_.SetPublishedPort(port_));
    EXPECT_EQ(KAVStartingDaemon(database), 0);
    ASSERT_TRUE(lock_.SetPublishedPort(0));
    EXPECT_EQ(KAVStartingDaemon(database), 0);
}

// The start waits for a starting holder past its eleven attempts, launching nothing (the
// holder is the daemon), says so once after the notice time, and when the holder outlasts
// the limit, ends with the reason.
TEST_F(KAVUnreachableDatabaseTest, AStartWaitsForAStartingHolderAndSaysSo) {
    KAVStartSchedule::SetStartingPollMs(10);
    KAVStartSchedule::SetStartingNoticeMs(50);
    KAVStartSchedule::SetStartingLimitMs(300);
    std::string failure;
    ASSERT_EQ(lock_.Acquire(userData_, install_.Ipc(), failure), DatabaseLock::Result::kTaken);
    int launches = 0;
    std::vector<int64_t> sleeps;
    std::vector<std::string> said;
    KAVClientEnvironment environment;
    environment.databasePath = [] { return KAVUserData::GetDatabasePath(); };
    environment.lookUpPort = [](const Kiv::File::Path&) { return 0; };
    environment.launchDaemon = [&launches] {
        ++launches;
        return static_cast<uint32_t>(getpid());
    };
    environment.sleep = [&sleeps](int64_t ms) { sleeps.push_back(ms); };
    environment.unreachable = KAVUnreachableDatabase;
    environment.startingDaemon = KAVStartingDaemon;
    environment.notice = [&said](const std::string& line) { said.push_back(line); };
    KAVClient::SetEnvironment(environment);
    KAVClientStartOptions options;
    options.relaunch = false;
    EXPECT_FALSE(KAVClient::Start(options));
    EXPECT_EQ(said, std::vector<std::string>{Substituted(
                        "Waiting for the asset-database daemon process %: it is starting, "
                        "reading and repairing the database in $U.")});
    EXPECT_EQ(KAVClient::StartRefusal(),
              Substituted("The asset-database daemon process % is still starting (reading and "
                          "repairing the database in $U) after as long as a command waits for "
                          "it; it goes on by itself, so run the command again once it has "
                          "finished."));
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(sleeps, std::vector<int64_t>(30, 10));
    KAVClient::ResetEnvironment();
}

// A holder that has withdrawn its port without starting is ending (after `closekavdaemon`,
// its store still closing, as on a stalled disk): while the start has attempts left it is
// waited for, then it is named with what to do, not left to a bare "Init failed"; once it
// is gone, the words of the daemon the start launched are the last. KAVDatabaseHolder names
// it while it holds the database.
TEST_F(KAVUnreachableDatabaseTest, AnEndingHolderIsWaitedForThenNamed) {
    const Kiv::File::Path database = KAVUserData::GetDatabasePath();
    EXPECT_EQ(KAVDatabaseHolder(database), 0);
    Hold(install_.Ipc());
    ASSERT_TRUE(lock_.SetPublishedPort(0));
    EXPECT_EQ(KAVDatabaseHolder(database), getpid());
    ASSERT_TRUE(WriteStartFailure(userData_, getpid(), "the launched daemon's reason"));
    const uint32_t launched = static_cast<uint32_t>(getpid());
    EXPECT_EQ(Ask(), "");
    EXPECT_EQ(Ask({true, launched, false}), "");
    EXPECT_EQ(Ask({true, launched, true}),
              Substituted("The asset-database daemon process % is still ending and holds the "
                          "database in $U after as long as a command waits for it; run the "
                          "command again once it has ended, or end it first (kill -KILL %; a "
                          "daemon loses nothing to a kill)."));
    lock_.Release();
    EXPECT_EQ(KAVDatabaseHolder(database), 0);
    EXPECT_EQ(Ask({true, launched, true}),
              "The asset-database daemon could not start: the launched daemon's reason.");
}

// A holder still starting (no port published yet) is waited for. A holder file that does
// not read is judged only once the start has spent its attempts: a daemon that has just
// taken the lock writes it a moment later, one ending removes it a moment before it lets
// the lock go.
TEST_F(KAVUnreachableDatabaseTest, AHolderIsGivenTimeToSayWhoItIs) {
    std::string failure;
    ASSERT_EQ(lock_.Acquire(userData_, install_.Ipc(), failure), DatabaseLock::Result::kTaken);
    EXPECT_EQ(Ask(), "");
    EXPECT_EQ(Ask({true, 1234, false}), "");

    fs::remove(userData_ + "/kavdaemon.holder");
    EXPECT_EQ(Ask(), "");
    EXPECT_EQ(Ask({true, 1234, false}), "");
    EXPECT_EQ(Ask({true, 1234, true}),
              Substituted("The asset database in $U is locked by the daemon process %, but its "
                          "holder file $U/kavdaemon.holder cannot be read (No such file or "
                          "directory), so no client can tell where it publishes its port; end "
                          "that process (kill %) and run the command again."));
}

// With the database free, the launched daemon is judged by what it left; while it lives
// and has said nothing it may still serve.
TEST_F(KAVUnreachableDatabaseTest, TheLaunchedDaemonIsJudgedByWhatItLeft) {
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const uint32_t alive = static_cast<uint32_t>(getpid());
    ASSERT_TRUE(WriteStartFailure(userData_, ended + 1, "an older daemon's reason"));
    EXPECT_EQ(Ask(), "");
    EXPECT_EQ(Ask({true, alive, false}), "");
    EXPECT_EQ(Ask({true, static_cast<uint32_t>(ended), false}),
              "The asset-database daemon (process " + std::to_string(ended) +
                  ") ended without serving the database and left no reason in " + userData_ +
                  "/kavdaemon.failed.");
    ASSERT_TRUE(WriteStartFailure(userData_, ended, "cannot open the lock file x: Is a directory"));
    EXPECT_EQ(Ask({true, static_cast<uint32_t>(ended), false}),
              "The asset-database daemon could not start: cannot open the lock file x: Is a "
              "directory.");
    ASSERT_TRUE(WriteStartFailure(userData_, getpid(), "the database is served by process 9"));
    EXPECT_EQ(Ask({true, alive, false}),
              "The asset-database daemon could not start: the database is served by process 9.");
    EXPECT_EQ(Ask({true, 0, false}), "The asset-database daemon " + install_.Install() +
                                         "/bin/kavdaemon could not be started: No such file or "
                                         "directory.");
    // The launch's own reason, when it has one: the program is there but will not run.
    EXPECT_EQ(Ask({true, 0, false, ENOEXEC}), "The asset-database daemon " + install_.Install() +
                                                  "/bin/kavdaemon could not be started: Exec "
                                                  "format error.");
}

// A start failure file that was there before the launch is an earlier daemon's, even when
// the daemon launched now has the process id it names (ids come round again, and a new
// container numbers its processes afresh): the launched daemon may still serve. What the
// launched daemon writes is told.
TEST_F(KAVUnreachableDatabaseTest, AFailureFileFromBeforeTheLaunchIsNotTheLaunchedDaemons) {
    for (const bool writes : {false, true}) {
        ASSERT_TRUE(WriteStartFailure(userData_, getpid(), "an earlier daemon's reason"));
        KAVClientEnvironment environment;
        environment.databasePath = [] { return KAVUserData::GetDatabasePath(); };
        environment.lookUpPort = [](const Kiv::File::Path&) { return 0; };
        environment.launchDaemon = [this, writes] {
            if (writes) WriteStartFailure(userData_, getpid(), "this daemon's reason");
            return static_cast<uint32_t>(getpid());
        };
        environment.sleep = [](int64_t) {};
        environment.unreachable = KAVUnreachableDatabase;
        KAVClient::SetEnvironment(environment);
        KAVClientStartOptions options;
        options.relaunch = false;
        EXPECT_FALSE(KAVClient::Start(options));
        EXPECT_EQ(KAVClient::StartRefusal(),
                  writes ? "The asset-database daemon could not start: this daemon's reason." : "")
            << writes;
        KAVClient::ResetEnvironment();
    }
}

// The start asks after each failed attempt (with what it knows of its launch) and, when no
// reason ended it early, once more after the last.
TEST(KAVClientStart, AStartThatCannotSucceedEndsWithItsReason) {
    struct Asked {
        bool made;
        uint32_t processId;
        bool spent;
    };
    for (const bool reasonAfterLaunch : {true, false}) {
        std::vector<Asked> asked;
        std::vector<int64_t> sleeps;
        KAVClientEnvironment environment;
        environment.databasePath = [] { return Kiv::File::Path("/kav/UserData/assets.tdx"); };
        environment.lookUpPort = [](const Kiv::File::Path&) { return 0; };
        environment.launchDaemon = [] { return 4321u; };
        environment.sleep = [&sleeps](int64_t ms) { sleeps.push_back(ms); };
        environment.unreachable = [&](const Kiv::File::Path&, const KAVLaunch& launch) {
            asked.push_back({launch.made, launch.processId, launch.attemptsSpent});
            if (launch.attemptsSpent) return std::string("the last word");
            return launch.made && reasonAfterLaunch ? std::string("the reason") : std::string();
        };
        KAVClient::SetEnvironment(environment);
        KAVClientStartOptions options;
        options.relaunch = false;
        EXPECT_FALSE(KAVClient::Start(options));
        if (reasonAfterLaunch) {
            EXPECT_EQ(KAVClient::StartRefusal(), "the reason");
            // Told after one wait of the schedule's 1 s.
            EXPECT_EQ(sleeps, std::vector<int64_t>{KAVStartSchedule::kDefaultWaitMs});
            ASSERT_EQ(asked.size(), 2u);
        } else {
            EXPECT_EQ(KAVClient::StartRefusal(), "the last word");
            EXPECT_EQ(sleeps.size(), 10u);
            ASSERT_EQ(asked.size(), 12u);
            EXPECT_TRUE(asked.back().spent);
        }
        EXPECT_FALSE(asked[0].made);
        EXPECT_TRUE(asked[1].made);
        EXPECT_EQ(asked[1].processId, 4321u);
        EXPECT_FALSE(asked[1].spent);
        KAVClient::ResetEnvironment();
    }
}

} // namespace
