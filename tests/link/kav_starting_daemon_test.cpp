// The client against the real stand-in daemon while that daemon starts: the daemon's start
// is held at its scripted start gate (daemon_script.h), just before the start-up repair, as a
// long repair would hold it, and opened by the test. A client waits for it past its eleven
// attempts, says so once, and is served when the start is done; a start that outlasts the
// client's wait is named as still starting, and the daemon goes on to serve; a daemon stopped
// while starting is named as the process to kill.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/streams/buffer_stream.h"
#include "kav_daemon_process_support.h"
#include "kav_daemon_record.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/kav/kav_user_data.h"

namespace {

bool KeepAlive() {
    BufferStream request;
    BufferStream reply;
    return KAVClient::Transact(0, request.Stream(), reply.Stream());
}

class KAVStartingDaemonTest : public KAVDaemonProcessFixture {
  protected:
    void SetUp() override {
        KAVDaemonProcessFixture::SetUp();
        if (HasFatalFailure()) return;
        std::ofstream(ScriptPath()) << "start-gate \"" + GatePath() + "\"\n";
        // Twenty looks at the starting daemon before the client says it waits: more than
        // the eleven attempts of a start.
        KAVStartSchedule::SetStartingPollMs(5);
        KAVStartSchedule::SetStartingNoticeMs(100);
        KAVStartSchedule::SetStartingLimitMs(std::chrono::milliseconds(kProcessTestBound).count());
        options_.relaunch = false;
    }

    std::string ScriptPath() const { return install_.Root() + "/script.txt"; }
    std::string GatePath() const { return install_.Root() + "/gate"; }
    void OpenGate() const { std::ofstream(GatePath()) << ""; }

    // The client's own environment, with what it says while it waits given to said.
    void WatchClient(std::function<void(const std::string& line)> said) const {
        KAVClientEnvironment environment = KAVClientEnvironment::Defaults();
        environment.notice = std::move(said);
        KAVClient::SetEnvironment(environment);
    }

    // The one daemon running, 0 when there is not exactly one.
    pid_t TheDaemon() const {
        const std::vector<pid_t> running = ProcessesRunning(Daemon());
        return running.size() == 1 ? running[0] : 0;
    }

    std::string UserData() const { return install_.Path("UserData"); }

    ScopedVariable script_{"KAVDAEMON_SCRIPT", ScriptPath()};
    KAVClientStartOptions options_;
};

TEST_F(KAVStartingDaemonTest, ARepairingDaemonIsWaitedForAndThenServes) {
    std::vector<std::string> said;
    pid_t daemon = 0;
    WatchClient([&](const std::string& line) {
        said.push_back(line);
        daemon = TheDaemon();
        OpenGate();
    });
    ASSERT_TRUE(KAVClient::Start(options_)) << KAVClient::StartRefusal();
    EXPECT_TRUE(KeepAlive());
    ASSERT_GT(daemon, 0);
    EXPECT_EQ(TheDaemon(), daemon);
    EXPECT_EQ(said, std::vector<std::string>{"Waiting for the asset-database daemon process " +
                                             std::to_string(daemon) +
                                             ": it is starting, reading and repairing the "
                                             "database in " +
                                             UserData() + "."});
}

// The daemon was working all along: told to wait, the user finds it serving.
TEST_F(KAVStartingDaemonTest, AStartThatOutlastsTheWaitSaysWhyAndTheDaemonGoesOn) {
    KAVStartSchedule::SetStartingLimitMs(200);
    WatchClient({});
    EXPECT_FALSE(KAVClient::Start(options_));
    const pid_t daemon = TheDaemon();
    ASSERT_GT(daemon, 0);
    EXPECT_EQ(KAVClient::StartRefusal(),
              "The asset-database daemon process " + std::to_string(daemon) +
                  " is still starting (reading and repairing the database in " + UserData() +
                  ") after as long as a command waits for it; it goes on by itself, so run the "
                  "command again once it has finished.");

    OpenGate();
    KAVStartSchedule::SetStartingLimitMs(std::chrono::milliseconds(kProcessTestBound).count());
    ASSERT_TRUE(KAVClient::Start(options_)) << KAVClient::StartRefusal();
    EXPECT_TRUE(KeepAlive());
    EXPECT_EQ(TheDaemon(), daemon);
}

// A daemon that holds the database and is stopped answers nothing until it is continued,
// starting or not: it is not waited for, but named as the process to kill.
TEST_F(KAVStartingDaemonTest, ADaemonStoppedWhileStartingIsNamedAsTheProcessToKill) {
    pid_t stopped = 0;
    WatchClient([&](const std::string&) {
        stopped = TheDaemon();
        if (stopped > 0) kill(stopped, SIGSTOP);
    });
    EXPECT_FALSE(KAVClient::Start(options_));
    ASSERT_GT(stopped, 0);
    const std::string pid = std::to_string(stopped);
    EXPECT_EQ(KAVClient::StartRefusal(),
              "The asset database in " + UserData() + " is held by the daemon process " + pid +
                  ", which is stopped and does not answer; end that process (kill -KILL " + pid +
                  ") and run the command again.");
}

} // namespace
