// closekavdaemon against the real daemon whose close is slow: held at its scripted close gate
// (its links closed and its port withdrawn, just before it closes its store), as a stalled
// disk holds it. The close says OK only once the daemon has let go of the database, so a
// store copied after it is never written again by the ending daemon; past its wait it names
// the daemon still ending with what to do, and fails. A command run meanwhile, and the
// daemon it launched, say that the daemon is ending.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "foundation/ipc/database_lock.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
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

} // namespace
