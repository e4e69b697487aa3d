// The database lock that keeps a second daemon off a database: the first to ask takes it and
// says who it is beside it, a second (another open file, as another process would be) is
// turned away and reads who holds it, a look never takes it, and it is free once released.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "engine/temp_folder.h"
#include "foundation/ipc/database_lock.h"

namespace {

TEST(DatabaseLock, OneHolderAtATimeNamedBesideTheLock) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    EXPECT_FALSE(FindDatabaseHolder(userData));

    DatabaseLock first;
    ASSERT_EQ(first.Acquire(userData, "/run/ipc-one"), DatabaseLock::Result::kTaken);
    std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->processId, getpid());
    EXPECT_EQ(holder->ipcFolder, "/run/ipc-one");
    EXPECT_EQ(folder.ReadFile("UserData/kavdaemon.holder"),
              std::to_string(getpid()) + "\n/run/ipc-one\n");

    DatabaseLock second;
    EXPECT_EQ(second.Acquire(userData, "/run/ipc-two"), DatabaseLock::Result::kHeld);
    holder = FindDatabaseHolder(userData);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->ipcFolder, "/run/ipc-one");

    first.Release();
    EXPECT_FALSE(FindDatabaseHolder(userData));
    EXPECT_FALSE(folder.Exists("UserData/kavdaemon.holder"));
    EXPECT_EQ(second.Acquire(userData, "/run/ipc-two"), DatabaseLock::Result::kTaken);
    EXPECT_EQ(FindDatabaseHolder(userData)->ipcFolder, "/run/ipc-two");
}

// A holder file left by a killed daemon names nobody once the lock is free; one that does
// not read names a holder without an id, as one that has not written it yet.
TEST(DatabaseLock, StaleOrGarbledHolderFilesNameNobody) {
    TempFolder folder;
    const std::string userData = folder.Path("UserData");
    folder.MakeFolder("UserData");
    folder.WriteFile("UserData/kavdaemon.lock", "");
    folder.WriteFile("UserData/kavdaemon.holder", "4242\n/run/old\n");
    EXPECT_FALSE(FindDatabaseHolder(userData));

    DatabaseLock lock;
    ASSERT_EQ(lock.Acquire(userData, "/run/ipc"), DatabaseLock::Result::kTaken);
    for (const char* garbled : {"", "12", "12\n", "x\n/run\n", "-5\n/run\n", "99999999999\n/r\n"}) {
        folder.WriteFile("UserData/kavdaemon.holder", garbled);
        const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData);
        ASSERT_TRUE(holder) << garbled;
        EXPECT_EQ(holder->processId, 0) << garbled;
    }
}

TEST(DatabaseLock, ALockFileThatIsAFolderIsRefused) {
    TempFolder folder;
    folder.MakeFolder("UserData/kavdaemon.lock");
    DatabaseLock lock;
    EXPECT_EQ(lock.Acquire(folder.Path("UserData"), "/run/ipc"), DatabaseLock::Result::kFailed);
    EXPECT_FALSE(FindDatabaseHolder(folder.Path("UserData")));
}

} // namespace
