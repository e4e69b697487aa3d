// closekavdaemon against the real daemon whose close is slow: held at its scripted close gate
// (its links closed and its port withdrawn, just before it closes its store), as a stalled
// disk holds it. The close says OK only once the daemon has let go of the database, so a
// store copied after it is never written again by the ending daemon; past its wait it names
// the daemon still ending with what to do, and fails. A command run meanwhile, and the
// daemon it launched, say that the daemon is ending. A daemon another command launched
// during the close is named as that, never as ending, and keeps the close from saying OK;
// a daemon killed while it ends has its log folded before OK; a daemon that does not
// answer the close is named within the same wait. README.md's walks hold in each case.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "asset_copies.h"
#include "foundation/ipc/database_lock.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

// The daemons started from now on end only once the gate file exists; the gate opens when
// the test ends, whatever happens, so no daemon is left waiting at it.
class CloseGate {
  public:
    CloseGate(Installation& install, const std::string& name)
        : path_(install.FilesFolder() / name) {
        install.SetDaemonScript("close-gate \"" + path_.string() + "\"\n");
    }
    ~CloseGate() { Open(); }
    void Open() const { std::ofstream(path_) << ""; }

  private:
    fs::path path_;
};

bool DatabaseHeld(const Installation& install) {
    return FindDatabaseHolder((install.Root() / "UserData").string()).has_value();
}

int CloseRequestsEnded(const Installation& install) {
    const std::string record = install.DaemonRecord();
    int count = 0;
    for (size_t at = record.find("end reason=close-request"); at != std::string::npos;
         at = record.find("end reason=close-request", at + 1))
        ++count;
    return count;
}

// The one daemon process of the installation that is not in known, once there is one.
pid_t NewDaemon(const Installation& install, const std::vector<pid_t>& known) {
    pid_t found = 0;
    e2e::WaitFor([&] {
        for (pid_t pid : install.DaemonProcesses()) {
            if (std::find(known.begin(), known.end(), pid) == known.end()) found = pid;
        }
        return found != 0;
    });
    return found;
}

// README.md's walk that puts a backup of the store back: runs only after closekavdaemon's OK.
bool PutBackAfterClose(const Installation& install, const fs::path& backup) {
    if (install.Run({"closekavdaemon"}).exitCode != 0) return false;
    for (const char* ending : {"-wal", "-shm"})
        fs::remove(install.UserData(std::string("kavtable.db") + ending));
    fs::copy_file(backup, install.UserData("kavtable.db"), fs::copy_options::overwrite_existing);
    return install.Run({"repairdatabase"}).exitCode == 0;
}

// The daemon's close outlasts closekavdaemon's wait: closekavdaemon fails naming it, a
// command run meanwhile is told the same by its start, and the daemon that command
// launched leaves the same words; the database stays held all along. Once the daemon has
// ended, closekavdaemon is run again as told, against a daemon whose close is slow again:
// it waits, and says OK only once no process holds the database.
TEST(SlowDaemonCloseE2E, CloseSaysOkOnlyOnceTheDaemonHasLetGo) {
    Installation install;
    const CloseGate first(install, "first-gate");
    install.RecordDaemon();
    ASSERT_EQ(install.Run({"version"}).exitCode, 0);
    const std::vector<pid_t> daemons = install.DaemonProcesses();
    ASSERT_EQ(daemons.size(), 1u);

    auto closing = std::async(std::launch::async, [&] { return install.Run({"closekavdaemon"}); });
    ASSERT_TRUE(e2e::WaitFor([&] { return CloseRequestsEnded(install) == 1; }));
    const ToolResult meeting = install.Run({"version"});
    const ToolResult pastTheWait = closing.get();

    const std::string pid = std::to_string(daemons[0]);
    const std::string userData = (install.Root() / "UserData").string();
    const std::string ending = "The asset-database daemon process " + pid +
                               " is still ending and holds the database in " + userData +
                               " after as long as ";
    const std::string killIt =
        "end it first (kill -KILL " + pid + "; a daemon loses nothing to a kill).";
    EXPECT_EQ(pastTheWait.out, "- <NULL> : " + ending +
                                   "closekavdaemon waits for it; run closekavdaemon again once "
                                   "it has ended, or " +
                                   killIt + "\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(pastTheWait.exitCode, 255);
    EXPECT_EQ(meeting.err, "- " + ending +
                               "a command waits for it; run the command again once it has ended, "
                               "or " +
                               killIt + "\n- Init failed\n");
    EXPECT_EQ(meeting.out, "");
    EXPECT_EQ(meeting.exitCode, 255);
    EXPECT_TRUE(DatabaseHeld(install));

    // The daemon the command launched gives up on the ending one and says why.
    ASSERT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses() == daemons; }));
    const std::string failed = FileText(install.UserData("kavdaemon.failed"));
    EXPECT_EQ(failed.substr(failed.find('\n') + 1),
              "the database in " + userData + " is still held by process " + pid +
                  ", which is ending (IPC folder " + install.IpcFolder().string() + ")\n");

    const CloseGate second(install, "second-gate");
    first.Open();
    ASSERT_TRUE(e2e::WaitFor([&] { return !DatabaseHeld(install); }));
    closing = std::async(std::launch::async, [&] { return install.Run({"closekavdaemon"}); });
    ASSERT_TRUE(e2e::WaitFor([&] { return CloseRequestsEnded(install) == 2; }));
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_TRUE(DatabaseHeld(install));
    second.Open();
    const ToolResult closed = closing.get();
    EXPECT_FALSE(DatabaseHeld(install));
    EXPECT_EQ(closed.out, "OK (0 Errors, 0 Warnings)\n");
    EXPECT_EQ(closed.exitCode, 0);
}

// Another command run while the daemon ends (here held at its gate, so that command's daemon
// is launched and waits to take the database): once the daemon closed lets go, that
// command's daemon takes the database and serves it. closekavdaemon says so at once, naming
// it as a daemon another command started, never as one still ending, and fails, so the
// walk that puts a backup back does not run under a daemon holding the store. Once that
// command has finished, closekavdaemon run again closes its daemon and says OK.
TEST(SlowDaemonCloseE2E, ADaemonAnotherCommandStartedDuringTheCloseIsNamedAsThat) {
    for (const char* command : {"backupkeywords", "status"}) {
        SCOPED_TRACE(command);
        Installation install;
        CloseGate gate(install, "gate");
        install.RecordDaemon();
        ASSERT_EQ(install.Run({"version"}).exitCode, 0);
        const std::vector<pid_t> daemons = install.DaemonProcesses();
        ASSERT_EQ(daemons.size(), 1u);

        auto closing =
            std::async(std::launch::async, [&] { return install.Run({"closekavdaemon"}); });
        ASSERT_TRUE(e2e::WaitFor([&] { return CloseRequestsEnded(install) == 1; }));
        std::vector<std::string> args{command};
        if (std::string(command) == "status") args.push_back("<kuid:414100:7702>");
        auto other = std::async(std::launch::async, [&] { return install.Run(args); });
        const pid_t launched = NewDaemon(install, daemons);
        ASSERT_NE(launched, 0);
        gate.Open();
        const ToolResult closed = closing.get();
        const ToolResult served = other.get();

        EXPECT_EQ(closed.out, "- <NULL> : The asset-database daemon process " +
                                  std::to_string(daemons[0]) +
                                  " has ended, but the daemon process " + std::to_string(launched) +
                                  ", which another command started, now holds the database in " +
                                  (install.Root() / "UserData").string() +
                                  "; run closekavdaemon again once that command has "
                                  "finished.\nOK (1 Errors, 0 Warnings)\n");
        EXPECT_EQ(closed.exitCode, 255);
        EXPECT_TRUE(DatabaseHeld(install));
        if (std::string(command) == "backupkeywords") {
            EXPECT_EQ(served.exitCode, 0) << served.out;
        }

        // The way out, as printed.
        const ToolResult again = install.Run({"closekavdaemon"});
        EXPECT_EQ(again.out, kNoErrors);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_FALSE(DatabaseHeld(install));
        EXPECT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses().empty(); }));
    }
}

// The daemon killed while closekavdaemon waits for it (held at its gate, its store still
// open): it leaves its log, which holds the last answered change. closekavdaemon has a
// daemon fold it, as the next start would, before it says OK, so the store copied after the
// OK holds that change, and the walk that puts that copy back keeps it.
TEST(SlowDaemonCloseE2E, ADaemonKilledWhileItEndsHasItsLogFoldedBeforeOk) {
    Installation install;
    CloseGate gate(install, "gate");
    install.RecordDaemon();
    const std::string kuid = "<kuid:414100:7702>";
    const fs::path source = install.FilesFolder() / "shed";
    e2e::WriteFile(source / "config.txt",
                   "kuid " + kuid + "\nkind \"scenery\"\nusername \"Shed\"\n");
    ASSERT_EQ(install.Run({"installfrompath", source.string()}).exitCode, 0);
    install.WriteFile("KeywordsDump.dat", kuid + " \"rkw7702\"\r\n");
    ASSERT_EQ(install.Run({"importkeywords"}).out, kNoErrors);
    const std::vector<pid_t> daemons = install.DaemonProcesses();
    ASSERT_EQ(daemons.size(), 1u);

    auto closing = std::async(std::launch::async, [&] { return install.Run({"closekavdaemon"}); });
    ASSERT_TRUE(e2e::WaitFor([&] { return CloseRequestsEnded(install) == 1; }));
    ASSERT_TRUE(fs::exists(install.UserData("kavtable.db-wal")));
    ASSERT_EQ(kill(daemons[0], SIGKILL), 0);
    gate.Open();
    const ToolResult closed = closing.get();
    EXPECT_EQ(closed.out, kNoErrors);
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(CloseRequestsEnded(install), 2); // the daemon launched to fold the log
    EXPECT_FALSE(DatabaseHeld(install));
    EXPECT_FALSE(fs::exists(install.UserData("kavtable.db-wal")));
    EXPECT_FALSE(fs::exists(install.UserData("kavtable.db-shm")));

    // A copy of the store alone, taken after the OK, put back as README.md walks it: the
    // store's log and index are removed first.
    const fs::path backup = install.FilesFolder() / "kavtable.backup";
    fs::copy_file(install.UserData("kavtable.db"), backup);
    ASSERT_TRUE(PutBackAfterClose(install, backup));
    ASSERT_EQ(install.Run({"backupkeywords"}).exitCode, 0);
    EXPECT_NE(e2e::ReadText(install.Root() / "KeywordsBackup.dat").find("rkw7702"),
              std::string::npos);
}

// A daemon that does not answer the close request (scripted to hold its reply) is named
// within closekavdaemon's one wait of ten seconds, with a way out that works as printed.
TEST(SlowDaemonCloseE2E, ADaemonThatDoesNotAnswerTheCloseIsNamedWithinTheWait) {
    Installation install;
    install.SetDaemonScript(
        "requests\n{\n  0\n  {\n    request 270\n    fault \"hold-reply\"\n  }\n}\n");
    ASSERT_EQ(install.Run({"version"}).exitCode, 0);
    const std::vector<pid_t> daemons = install.DaemonProcesses();
    ASSERT_EQ(daemons.size(), 1u);

    const auto began = std::chrono::steady_clock::now();
    const ToolResult closed = install.Run({"closekavdaemon"});
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string pid = std::to_string(daemons[0]);
    EXPECT_EQ(closed.out, "- <NULL> : The asset-database daemon process " + pid +
                              " has not answered the request to end after as long as "
                              "closekavdaemon waits for it and holds the database in " +
                              (install.Root() / "UserData").string() +
                              "; it is busy or stuck: end it (kill -KILL " + pid +
                              "; a daemon loses nothing to a kill) and run closekavdaemon "
                              "again.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(closed.exitCode, 255);
    EXPECT_GE(took, std::chrono::seconds(10));
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_TRUE(DatabaseHeld(install));

    // The way out, as printed (the daemon started next is not scripted to hold its reply).
    install.SetEnv("KAVDAEMON_SCRIPT", "");
    ASSERT_EQ(kill(daemons[0], SIGKILL), 0);
    ASSERT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses().empty(); }));
    const ToolResult again = install.Run({"closekavdaemon"});
    EXPECT_EQ(again.out, kNoErrors);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_FALSE(DatabaseHeld(install));
    EXPECT_FALSE(fs::exists(install.UserData("kavtable.db-wal")));
}

} // namespace
