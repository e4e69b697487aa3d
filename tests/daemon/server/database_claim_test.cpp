// The claim of the database by a starting daemon: a holder that is passing (ending after
// `closekavdaemon`, or between its lock and its holder file) is waited for, and the claim
// taken once it lets go, however long it took to end; a holder that is serving or starting
// is not waited for, and one that never lets go is waited for a bounded time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "daemon/server/database_claim.h"
#include "engine/temp_folder.h"
#include "foundation/ipc/ipc_names.h"

namespace {

namespace fs = std::filesystem;

// While set, the lock file the claim's tries open instead of their own: one another lock
// holds, so a try is refused although the database's own lock is free, as a try made just
// before the holder's last moment is.
std::string gDecoyLockFile;

int OpenForClaim(const char* path, int flags, mode_t mode) {
    return open(gDecoyLockFile.empty() ? path : gDecoyLockFile.c_str(), flags, mode);
}

class DatabaseClaimTest : public ::testing::Test {
  protected:
    DatabaseClaimTest() { setenv("KODRIN_IPC_DIR", folder_.Path("ipc").c_str(), 1); }
    ~DatabaseClaimTest() override {
        unsetenv("KODRIN_IPC_DIR");
        gDecoyLockFile.clear();
    }

    // A database folder of its own for each case, held by holder_ (starting).
    fs::path HeldDatabase(const std::string& name) {
        const fs::path userData = folder_.Path(name);
        fs::create_directories(userData);
        std::string ipc;
        std::string failure;
        EXPECT_TRUE(GetIpcFolder(ipc));
        EXPECT_EQ(holder_.Acquire(userData.string(), ipc, failure), DatabaseLock::Result::kTaken)
            << failure;
        return userData;
    }

    // Holds the lock file of a second database, which gDecoyLockFile may then name.
    void HoldDecoy() {
        const fs::path decoy = folder_.Path("decoy");
        fs::create_directories(decoy);
        std::string failure;
        ASSERT_EQ(decoy_.Acquire(decoy.string(), folder_.Path("ipc"), failure),
                  DatabaseLock::Result::kTaken)
            << failure;
        decoyFile_ = (decoy / kDatabaseLockName).string();
    }

    TempFolder folder_;
    DatabaseLock holder_;
    DatabaseLock decoy_;
    std::string decoyFile_;
};

// Each case holds the database in a given state; the claim's first pause lets it go. A
// passing holder is claimed after that pause; any other is held.
TEST_F(DatabaseClaimTest, APassingHolderIsWaitedForAndAnyOtherIsHeld) {
    const struct {
        const char* what;
        int32_t port;      // the port the holder publishes; -1: still starting
        bool removeHolder; // its holder file removed, as just before the lock goes
        bool waited;       // the claim waits, and takes the database
    } cases[] = {
        {"ending", 0, false, true},
        {"its holder file gone", 0, true, true},
        {"serving", 4321, false, false},
        {"starting", -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path userData = HeldDatabase(c.what);
        if (c.port >= 0) {
            ASSERT_TRUE(holder_.SetPublishedPort(c.port));
        }
        if (c.removeHolder) fs::remove(userData / kDatabaseHolderName);
        int pauses = 0;
        DatabaseLock claim;
        std::string failure;
        const DatabaseLock::Result result =
            ClaimDatabase(userData, claim, failure, [&](std::chrono::milliseconds) {
                if (++pauses == 1) holder_.Release();
            });
        EXPECT_EQ(result, c.waited ? DatabaseLock::Result::kTaken : DatabaseLock::Result::kHeld)
            << failure;
        EXPECT_EQ(pauses, c.waited ? 1 : 0);
        holder_.Release();
    }
}

// A holder that ends for longer than a holder file may be missing (25 pauses), then has its
// last moment: it removes its holder file and, a pause later, lets the lock go; or the
// claim's try meets the lock just before it goes, and the claim's look at the holder finds
// it gone. The claim waits through either and takes the database.
TEST_F(DatabaseClaimTest, AHolderEndingLongIsWaitedForThroughItsLastMoment) {
    for (const bool lockGoesBetweenTryAndLook : {false, true}) {
        SCOPED_TRACE(lockGoesBetweenTryAndLook ? "the lock gone between the try and the look"
                                               : "the holder file gone a pause before the lock");
        const fs::path userData = HeldDatabase(lockGoesBetweenTryAndLook ? "between" : "file");
        ASSERT_NO_FATAL_FAILURE(HoldDecoy());
        ASSERT_TRUE(holder_.SetPublishedPort(0));
        int pauses = 0;
        DatabaseLock claim(OpenForClaim);
        std::string failure;
        const DatabaseLock::Result result =
            ClaimDatabase(userData, claim, failure, [&](std::chrono::milliseconds) {
                ++pauses;
                if (pauses == 25 && lockGoesBetweenTryAndLook) {
                    holder_.Release();
                    gDecoyLockFile = decoyFile_;
                } else if (pauses == 25) {
                    fs::remove(userData / kDatabaseHolderName);
                } else if (pauses == 26) {
                    holder_.Release();
                    gDecoyLockFile.clear();
                }
            });
        EXPECT_EQ(result, DatabaseLock::Result::kTaken) << failure;
        EXPECT_EQ(pauses, 26);
        decoy_.Release();
    }
}

// A holder that never lets go is waited for a bounded time: an ending one for the whole
// wait, one whose holder file is missing for the missing file's wait from the look that
// first found it missing, and a lock that the claim's tries meet held but its looks find
// free, for the whole wait.
TEST_F(DatabaseClaimTest, AHolderThatNeverLetsGoIsWaitedForABoundedTime) {
    constexpr int kWholeWait = kEndingHolderWait / kClaimRetry;
    constexpr int kMissingWait = kMissingHolderFileWait / kClaimRetry;
    const struct {
        const char* what;
        int removeFileAt; // the pause after which the holder file is removed; -1: never
        bool decoy;       // the claim's tries meet another lock; its own is free
        int pauses;
    } cases[] = {
        {"ending", -1, false, kWholeWait},
        {"its holder file missing", 0, false, kMissingWait},
        {"ending, then its holder file missing", 100, false, 100 + kMissingWait},
        {"free at every look", -1, true, kWholeWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path userData = HeldDatabase(c.what);
        ASSERT_TRUE(holder_.SetPublishedPort(0));
        if (c.removeFileAt == 0) fs::remove(userData / kDatabaseHolderName);
        if (c.decoy) {
            ASSERT_NO_FATAL_FAILURE(HoldDecoy());
            holder_.Release();
            gDecoyLockFile = decoyFile_;
        }
        int pauses = 0;
        DatabaseLock claim(OpenForClaim);
        std::string failure;
        const DatabaseLock::Result result =
            ClaimDatabase(userData, claim, failure, [&](std::chrono::milliseconds) {
                if (++pauses == c.removeFileAt) fs::remove(userData / kDatabaseHolderName);
            });
        EXPECT_EQ(result, DatabaseLock::Result::kHeld) << failure;
        EXPECT_EQ(pauses, c.pauses);
        holder_.Release();
        decoy_.Release();
        gDecoyLockFile.clear();
    }
}

// Who holds the database, in the words a daemon that cannot claim it leaves: a holder that
// serves, or starts, serves it; one that has withdrawn its port is ending, however long it
// takes to let go, and is never said to serve.
TEST_F(DatabaseClaimTest, HeldByTellsAnEndingHolderFromAServingOne) {
    const std::string pid = std::to_string(getpid());
    const std::string ipc = folder_.Path("ipc");
    const struct {
        const char* what;
        int32_t port; // -1: still starting
        const char* held;
    } cases[] = {
        {"serving", 4321, " is served by process $ (IPC folder %)"},
        {"starting", -1, " is served by process $ (IPC folder %)"},
        {"ending", 0, " is still held by process $, which is ending (IPC folder %)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path userData = HeldDatabase(c.what);
        if (c.port >= 0) {
            ASSERT_TRUE(holder_.SetPublishedPort(c.port));
        }
        std::string held = c.held;
        held.replace(held.find('$'), 1, pid);
        held.replace(held.find('%'), 1, ipc);
        EXPECT_EQ(HeldBy(userData), "the database in " + userData.string() + held);
        holder_.Release();
    }
}

} // namespace
