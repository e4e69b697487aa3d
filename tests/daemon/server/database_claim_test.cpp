// The claim of the database by a starting daemon: a holder that is passing (ending after
// `closekavdaemon`, or between its lock and its holder file) is waited for, and the claim
// taken once it lets go; a holder that is serving or starting is not waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "daemon/server/database_claim.h"
#include "engine/temp_folder.h"
#include "foundation/ipc/ipc_names.h"

namespace {

namespace fs = std::filesystem;

// Each case holds the database with a lock of the test's own in a given state; the claim's
// first pause lets it go. A passing holder is claimed after that pause; any other is held.
TEST(DatabaseClaim, APassingHolderIsWaitedForAndAnyOtherIsHeld) {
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
        TempFolder folder;
        const fs::path userData = folder.Path("UserData");
        fs::create_directories(userData);
        std::string ipc;
        ASSERT_TRUE(GetIpcFolder(ipc));
        DatabaseLock holder;
        std::string failure;
        ASSERT_EQ(holder.Acquire(userData.string(), ipc, failure), DatabaseLock::Result::kTaken)
            << failure;
        if (c.port >= 0) {
            ASSERT_TRUE(holder.SetPublishedPort(c.port));
        }
        if (c.removeHolder) fs::remove(userData / kDatabaseHolderName);
        int pauses = 0;
        DatabaseLock claim;
        const DatabaseLock::Result result =
            ClaimDatabase(userData, claim, failure, [&](std::chrono::milliseconds) {
                if (++pauses == 1) holder.Release();
            });
        EXPECT_EQ(result, c.waited ? DatabaseLock::Result::kTaken : DatabaseLock::Result::kHeld)
            << failure;
        EXPECT_EQ(pauses, c.waited ? 1 : 0);
    }
}

} // namespace
