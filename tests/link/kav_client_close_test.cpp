// KAVClient::CloseDaemon (`closekavdaemon`) against a peer written by hand, with what the
// close looks at put in front of it: the process behind the link, who holds the database at
// each look, another daemon process of the installation, the store's log. OK (an empty
// answer) only once the daemon asked has ended, its log is folded and no daemon holds the
// database or is taking it; one bound covers the wait for the answer and for the end, and
// past it the daemon asked is named, never another command's daemon as ending.
#include "kav_client_test_peer.h"

#include "foundation/streams/buffer_stream.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kClosed = 4321;   // the daemon behind the link, asked to close
constexpr int32_t kOther = 5555;    // a daemon another command launched
constexpr int32_t kLaunched = 7777; // the daemon the close launches to fold a log
constexpr int32_t kCommand = 6666;  // another command of the tool ("status")

const std::string kFolder = "/kav/userdata";

std::string StillEnding(const std::string& pid) {
    return "The asset-database daemon process " + pid +
           " is still ending and holds the database in " + kFolder +
           " after as long as closekavdaemon waits for it; run closekavdaemon again once it "
           "has ended, or end it first (kill -KILL " +
           pid + "; a daemon loses nothing to a kill).";
}

const std::string kStillEndingUnnamed =
    "The asset-database daemon is still ending and holds the database in " + kFolder +
    " after as long as closekavdaemon waits for it; run closekavdaemon again once it has ended.";

std::string Unanswered(const std::string& pid) {
    return "The asset-database daemon process " + pid +
           " has not answered the request to end after as long as closekavdaemon waits for it "
           "and holds the database in " +
           kFolder + "; it is busy or stuck: end it (kill -KILL " + pid +
           "; a daemon loses nothing to a kill) and run closekavdaemon again.";
}

std::string AnotherCommands(const std::string& ended, const std::string& other, const char* doing) {
    return "The asset-database daemon process " + ended + " has ended, but the daemon process " +
           other + ", which another command started, " + doing + " the database in " + kFolder +
           "; run closekavdaemon again once that command has finished.";
}

std::string NotFolded(const std::string& pid, const std::string& outcome) {
    return "The asset-database daemon process " + pid +
           " ended without folding its log into the store: " + kFolder +
           "/kavtable.db-wal is left beside it, holding changes that were answered and that " +
           kFolder + "/kavtable.db alone lacks. " + outcome;
}

std::string CommandRunning(const std::string& ended) {
    return "The asset-database daemon process " + ended +
           " has ended, but the command KodrinUtil status (process 6666) still runs after as "
           "long as closekavdaemon waits, and may start a daemon that takes the database in " +
           kFolder + "; run closekavdaemon again once that command has finished.";
}

// Holds the database with holder for the first looks looks (every look when negative).
std::function<int32_t(int)> HeldFor(int looks, int32_t holder = kClosed) {
    return [looks, holder](int look) { return looks < 0 || look < looks ? holder : 0; };
}

// How the daemon asked meets the close: it answers the request (unless answers is false)
// and closes the link while the close sleeps its poll number linkPolls (never when 0: a
// daemon that hangs before closing its links); killed instead, it closes the link at once
// without an answer. Then who holds the database at each look at it, another daemon process
// or command at each look for one, and the log at each look at it.
struct CloseWorld {
    int linkPolls = 1;
    bool answers = true;
    bool killed = false;
    int32_t daemon = kClosed; // the process behind the link, as KAVLinkDaemon tells it
    std::function<int32_t(int)> holder = HeldFor(0);
    std::function<int32_t(int)> other = [](int) { return 0; };
    std::function<bool(int)> logLeft = [](int) { return false; };
};

// What the close did: its looks, its sleeps, its answer.
struct CloseWait {
    int looks = 0;
    int otherLooks = 0;
    int logLooks = 0;
    std::vector<int64_t> sleeps;
    std::string said;
};

class KAVClientCloseTest : public KAVClientTest {
  protected:
    // The environment of the close against world, polling every pollMs of the injected
    // clock within waitMs; wait takes what the close did.
    KAVClientEnvironment CloseEnvironment(const CloseWorld& world, CloseWait& wait, int64_t pollMs,
                                          int64_t waitMs) {
        KAVClientEnvironment environment = TestEnvironment();
        environment.databaseHolder = [&world, &wait](const Kiv::File::Path& path) {
            EXPECT_EQ(path.View(), std::string(kDatabasePath));
            return world.holder(wait.looks++);
        };
        environment.linkDaemon = [this, &world](const Kiv::File::Path&, int32_t port) {
            EXPECT_EQ(port, static_cast<int32_t>(peer_.Port()));
            return world.daemon;
        };
        environment.otherTaker = [&world, &wait](const Kiv::File::Path&, int32_t processId) {
            EXPECT_EQ(processId, world.daemon);
            const int32_t other = world.other(wait.otherLooks++);
            return KAVTaker{other, other == kCommand ? "status" : ""};
        };
        environment.storeLogLeft = [&world, &wait](const Kiv::File::Path&) {
            return world.logLeft(wait.logLooks++);
        };
        environment.closePollMs = pollMs;
        environment.closeWaitMs = waitMs;
        return environment;
    }

    // Closes the daemon the peer stands for.
    CloseWait CloseAgainst(const CloseWorld& world, int64_t pollMs = 1,
                           int64_t waitMs = KAVClientEnvironment::kCloseEndWaitMs) {
        CloseWait wait;
        PeerScript script([this, &world] {
            const PeerRequest request = peer_.ReadRequest();
            EXPECT_EQ(request.id, 270);
            EXPECT_TRUE(request.payload.empty());
            closeTransaction_.store(request.transactionId);
            if (world.killed) {
                peer_.CloseLink();
            } else if (world.answers) {
                peer_.Reply(request.transactionId, {});
            }
        });
        KAVClientEnvironment environment = CloseEnvironment(world, wait, pollMs, waitMs);
        environment.sleep = [&](int64_t ms) {
            wait.sleeps.push_back(ms);
            if (static_cast<int>(wait.sleeps.size()) != world.linkPolls || world.killed) return;
            script.Join();
            peer_.CloseLink();
            EXPECT_TRUE(WaitUntilDisconnected());
        };
        KAVClient::SetEnvironment(environment);
        wait.said = KAVClient::CloseDaemon();
        script.Join();
        KAVClient::SetEnvironment(TestEnvironment());
        return wait;
    }

    // The daemon launched to fold a log closes its link at its own pace: the close's polls
    // take their time, and the start's wait before the attempt after the launch is short.
    static void RealTimeFold(KAVClientEnvironment& environment) {
        environment.sleep = [](int64_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        KAVStartSchedule::SetWaitMs(1);
    }

    std::atomic<uint32_t> closeTransaction_{0}; // the close request's, as the peer read it
};

TEST_F(KAVClientCloseTest, SaysOkOnceTheDaemonClosedTheLink) {
    ASSERT_TRUE(StartClient());
    CloseWorld world;
    world.linkPolls = 3;
    const CloseWait wait = CloseAgainst(world);
    EXPECT_EQ(wait.said, "");
    EXPECT_FALSE(KAVClient::IsConnected());
    EXPECT_EQ(wait.sleeps, std::vector<int64_t>(3, 1));
    EXPECT_EQ(wait.looks, 5); // three polls with the link open, one after, one at the end
    EXPECT_EQ(wait.otherLooks, 1);
    EXPECT_EQ(wait.logLooks, 1);
}

// The daemon holds the database until its store is closed, after it closed the link: the
// close waits for that, a poll between looks.
TEST_F(KAVClientCloseTest, WaitsUntilTheDaemonLetsGoOfTheDatabase) {
    ASSERT_TRUE(StartClient());
    CloseWorld world;
    world.holder = HeldFor(4);
    const CloseWait wait = CloseAgainst(world, 7);
    EXPECT_EQ(wait.said, "");
    EXPECT_EQ(wait.looks, 6);
    EXPECT_EQ(wait.sleeps, std::vector<int64_t>(4, 7));
}

// Both waits of the close, for the link and then for the lock, share one bound (ten polls
// of 1000 ms here): a daemon that hangs before closing its links, or that closes them late
// and then holds the database, is named as still ending once the bound is spent, with what
// to do; a daemon not named by the link is named by the lock, or told without a process.
TEST_F(KAVClientCloseTest, EveryWaitOfTheCloseIsBoundedAndNamesTheDaemonPastIt) {
    const struct {
        const char* name;
        int linkPolls;
        int heldLooks;
        int32_t daemon;
        int32_t holder;
        std::string said;
        int looks;
    } cases[] = {
        {"links never closed", 0, -1, kClosed, kClosed, StillEnding("4321"), 11},
        {"links closed late, the store never", 6, -1, kClosed, kClosed, StillEnding("4321"), 11},
        {"store closed at the last look", 2, 10, kClosed, kClosed, "", 12},
        {"store closed a look too late", 2, 11, kClosed, kClosed, StillEnding("4321"), 11},
        {"the link names no process, the lock does", 2, -1, 0, kClosed, StillEnding("4321"), 11},
        {"links never closed, holder not named", 0, -1, 0, -1, kStillEndingUnnamed, 11},
        {"links never closed, nobody holds the lock", 0, 0, 0, 0, kStillEndingUnnamed, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.linkPolls = c.linkPolls;
        world.daemon = c.daemon;
        world.holder = HeldFor(c.heldLooks, c.holder);
        const CloseWait wait = CloseAgainst(world, 1000);
        EXPECT_EQ(wait.said, c.said);
        EXPECT_EQ(wait.sleeps, std::vector<int64_t>(10, 1000));
        EXPECT_EQ(wait.looks, c.looks);
        KAVClient::Shutdown();
        peer_.CloseLink();
    }
}

// A daemon that never answers the request: the wait for the answer takes the bound, and
// the daemon is named as not answering, with the way out, however it would close later.
TEST_F(KAVClientCloseTest, ADaemonThatDoesNotAnswerIsNamedWithinTheBound) {
    ASSERT_TRUE(StartClient());
    CloseWorld world;
    world.answers = false;
    world.holder = HeldFor(-1);
    const auto began = std::chrono::steady_clock::now();
    const CloseWait wait = CloseAgainst(world, 1, 50);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(wait.said, Unanswered("4321"));
    EXPECT_TRUE(wait.sleeps.empty());
    EXPECT_EQ(wait.looks, 1);
    EXPECT_GE(took, std::chrono::milliseconds(50));
    EXPECT_LT(took, std::chrono::seconds(5));

    // The answer that comes after all is read and dropped: the link stays in step.
    ASSERT_TRUE(peer_.Reply(closeTransaction_.load(), Text("late")));
    PeerScript script([this] {
        const PeerRequest request = peer_.ReadRequest();
        peer_.Reply(request.transactionId, Text("mine"));
    });
    BufferStream request;
    BufferStream reply;
    EXPECT_TRUE(KAVClient::Transact(3, request.Stream(), reply.Stream()));
    script.Join();
    const Kiv::DynamicBuffer& bytes = reply.Buffer();
    EXPECT_EQ(Bytes(bytes.GetData(), bytes.GetData() + bytes.GetDataLength()), Text("mine"));
}

// A daemon killed while the close waits for it lets go of the database at once, and leaves
// its log: a daemon is launched to fold it, as the next start would, and closed in turn.
TEST_F(KAVClientCloseTest, ALogLeftByAKillIsFoldedByADaemonLaunchedForIt) {
    ASSERT_TRUE(StartClient());
    std::atomic<bool> folded{false};
    PeerScript script([this, &folded] {
        const PeerRequest request = peer_.ReadRequest();
        EXPECT_EQ(request.id, 270);
        port_.store(0); // killed: its port goes with it
        peer_.CloseLink();
        ASSERT_TRUE(peer_.AcceptAndGreet());
        const PeerRequest again = peer_.ReadRequest();
        EXPECT_EQ(again.id, 270);
        peer_.Reply(again.transactionId, {});
        folded.store(true);
        peer_.CloseLink();
    });
    CloseWorld world;
    world.killed = true;
    world.logLeft = [&folded](int) { return !folded.load(); };
    CloseWait wait;
    KAVClientEnvironment environment = CloseEnvironment(world, wait, 1, 10000);
    int32_t behindTheLink = kClosed;
    environment.linkDaemon = [&behindTheLink](const Kiv::File::Path&, int32_t) {
        return behindTheLink;
    };
    environment.otherTaker = [](const Kiv::File::Path&, int32_t) { return KAVTaker(); };
    RealTimeFold(environment);
    environment.launchDaemon = [this, &behindTheLink] {
        launches_.fetch_add(1);
        behindTheLink = kLaunched;
        port_.store(peer_.Port());
        return static_cast<uint32_t>(kLaunched);
    };
    KAVClient::SetEnvironment(environment);
    EXPECT_EQ(KAVClient::CloseDaemon(), "");
    script.Join();
    EXPECT_TRUE(folded.load());
    EXPECT_EQ(launches_.load(), 1);
    EXPECT_EQ(wait.logLooks, 2);
}

// The daemon launched to fold the log ends without folding it too: the close fails, saying
// what is left and that the store alone lacks it.
TEST_F(KAVClientCloseTest, ALogTheFoldingDaemonLeavesToo) {
    ASSERT_TRUE(StartClient());
    PeerScript script([this] {
        peer_.ReadRequest();
        port_.store(0);
        peer_.CloseLink();
        ASSERT_TRUE(peer_.AcceptAndGreet());
        const PeerRequest again = peer_.ReadRequest();
        peer_.Reply(again.transactionId, {});
        peer_.CloseLink();
    });
    CloseWorld world;
    world.killed = true;
    world.logLeft = [](int) { return true; };
    CloseWait wait;
    KAVClientEnvironment environment = CloseEnvironment(world, wait, 1, 10000);
    int32_t behindTheLink = kClosed;
    environment.linkDaemon = [&behindTheLink](const Kiv::File::Path&, int32_t) {
        return behindTheLink;
    };
    environment.otherTaker = [](const Kiv::File::Path&, int32_t) { return KAVTaker(); };
    RealTimeFold(environment);
    environment.launchDaemon = [this, &behindTheLink] {
        behindTheLink = kLaunched;
        port_.store(peer_.Port());
        return static_cast<uint32_t>(kLaunched);
    };
    KAVClient::SetEnvironment(environment);
    EXPECT_EQ(KAVClient::CloseDaemon(),
              NotFolded("4321", "The daemon started to fold it ended without folding it "
                                "either; keep the store's files together and run "
                                "closekavdaemon again."));
    script.Join();
}

// When the log is left and a daemon already serves again (another command's, started in
// the meantime), the close does not close it: it names it.
TEST_F(KAVClientCloseTest, ALogLeftWhileAnotherCommandsDaemonServesIsNotFoldedHere) {
    ASSERT_TRUE(StartClient());
    std::atomic<int32_t> behindTheLink{kClosed};
    PeerScript script([this, &behindTheLink] {
        peer_.ReadRequest();
        behindTheLink.store(kOther); // killed, and another command's daemon serves at once
        peer_.CloseLink();
        ASSERT_TRUE(peer_.AcceptAndGreet());
    });
    CloseWorld world;
    world.killed = true;
    world.logLeft = [](int) { return true; };
    CloseWait wait;
    KAVClientEnvironment environment = CloseEnvironment(world, wait, 1, 10000);
    environment.linkDaemon = [&behindTheLink](const Kiv::File::Path&, int32_t) {
        return behindTheLink.load();
    };
    environment.otherTaker = [](const Kiv::File::Path&, int32_t) { return KAVTaker(); };
    KAVClient::SetEnvironment(environment);
    EXPECT_EQ(KAVClient::CloseDaemon(), AnotherCommands("4321", "5555", "now holds"));
    script.Join();
    EXPECT_EQ(launches_.load(), 0);
}

// The daemon asked has ended and another command's daemon holds the database already: the
// close fails at once naming it as that, never as a daemon still ending.
TEST_F(KAVClientCloseTest, AnotherCommandsDaemonHoldingTheDatabaseIsNamedAsThat) {
    ASSERT_TRUE(StartClient());
    CloseWorld world;
    world.linkPolls = 2;
    world.holder = [](int look) { return look < 2 ? kClosed : kOther; };
    const CloseWait wait = CloseAgainst(world, 1000);
    EXPECT_EQ(wait.said, AnotherCommands("4321", "5555", "now holds"));
    EXPECT_EQ(wait.sleeps, std::vector<int64_t>(2, 1000));
    EXPECT_EQ(wait.otherLooks, 0);
    EXPECT_EQ(wait.logLooks, 0);
}

// Another command's daemon process that is taking the database (its claim waits for the
// daemon asked to let go) keeps the close from saying OK: named once it holds the database,
// or, past the bound, as taking it; one that goes away (it gave up) lets the close go on.
TEST_F(KAVClientCloseTest, AnotherCommandsDaemonTakingTheDatabaseIsWaitedForAndNamed) {
    {
        SCOPED_TRACE("it takes the database");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.holder = [](int look) { return look < 1 ? kClosed : look < 4 ? 0 : kOther; };
        world.other = [](int) { return kOther; };
        const CloseWait wait = CloseAgainst(world);
        EXPECT_EQ(wait.said, AnotherCommands("4321", "5555", "now holds"));
        EXPECT_EQ(wait.logLooks, 0);
        KAVClient::Shutdown();
        peer_.CloseLink();
    }
    {
        SCOPED_TRACE("it stays taking it");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.other = [](int) { return kOther; };
        const CloseWait wait = CloseAgainst(world, 1000);
        EXPECT_EQ(wait.said, AnotherCommands("4321", "5555", "is taking"));
        EXPECT_EQ(wait.sleeps, std::vector<int64_t>(10, 1000));
        KAVClient::Shutdown();
        peer_.CloseLink();
    }
    {
        SCOPED_TRACE("it goes away");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.other = [](int look) { return look < 3 ? kOther : 0; };
        const CloseWait wait = CloseAgainst(world);
        EXPECT_EQ(wait.said, "");
        EXPECT_EQ(wait.otherLooks, 4);
        EXPECT_EQ(wait.logLooks, 1);
    }
}

// Another command of the tool that runs on after the daemon asked has let go may be in its
// start-up, which launches a daemon when none serves: the close waits for it within the
// bound, and names it past it. Its daemon, once launched, is named as the other command's;
// a command that ends lets the close say OK.
TEST_F(KAVClientCloseTest, AnotherCommandStillRunningIsWaitedForAndNamed) {
    {
        SCOPED_TRACE("it runs on");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.other = [](int) { return kCommand; };
        const CloseWait wait = CloseAgainst(world, 1000);
        EXPECT_EQ(wait.said, CommandRunning("4321"));
        EXPECT_EQ(wait.sleeps, std::vector<int64_t>(10, 1000));
        KAVClient::Shutdown();
        peer_.CloseLink();
    }
    {
        SCOPED_TRACE("it launches a daemon, which takes the database");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.other = [](int look) { return look < 2 ? kCommand : kOther; };
        world.holder = [](int look) { return look < 1 ? kClosed : look < 5 ? 0 : kOther; };
        const CloseWait wait = CloseAgainst(world);
        EXPECT_EQ(wait.said, AnotherCommands("4321", "5555", "now holds"));
        KAVClient::Shutdown();
        peer_.CloseLink();
    }
    {
        SCOPED_TRACE("it ends");
        ASSERT_TRUE(StartClient());
        CloseWorld world;
        world.other = [](int look) { return look < 2 ? kCommand : 0; };
        const CloseWait wait = CloseAgainst(world);
        EXPECT_EQ(wait.said, "");
        EXPECT_EQ(wait.logLooks, 1);
    }
}

} // namespace
