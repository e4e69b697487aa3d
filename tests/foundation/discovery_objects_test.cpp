// Joining the discovery objects: the first party alone gets a new, zeroed block and owns
// the mutex; later parties join the same block; the block is new again once every party
// has closed. The files carry the names of ipc_names.h in the IPC folder.
#include "foundation/ipc/discovery_objects.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Each test points KODRIN_IPC_DIR at an "ipc" folder inside its own temporary folder, so the
// discovery files of one test never meet those of another, and TearDown puts the variable back as
// it was, or removes it if it was unset.
class DiscoveryObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        root_ = temp_.Path();
        // The old value is copied into previous_ before setenv changes the variable, since the
        // pointer from getenv refers to the environment's own storage.
        const char* previous = std::getenv("KODRIN_IPC_DIR");
        if (previous) previous_ = previous;
        hadPrevious_ = previous != nullptr;
        setenv("KODRIN_IPC_DIR", (root_ + "/ipc").c_str(), 1);
        // The install path does not exist on disk, and BuildDiscoveryNames still succeeds on it.
        ASSERT_TRUE(BuildDiscoveryNames("/Some/Install/UserData/assets.tdx", names_));
    }
    void TearDown() override {
        if (hadPrevious_)
            setenv("KODRIN_IPC_DIR", previous_.c_str(), 1);
        else
            unsetenv("KODRIN_IPC_DIR");
    }

    // Gives the path of one object's file in the IPC folder: the stem DiscoveryFileStem makes of
    // the object's name, then an ending such as ".lock", ".ref" or ".blk".
    std::string IpcFile(const std::string& name, const char* ending) const {
        return root_ + "/ipc/" + DiscoveryFileStem(name) + ending;
    }

    test_support::TempFolder temp_{"discovery_objects_test"};
    std::string root_;
    std::string previous_;
    bool hadPrevious_ = false;
    KAVDiscoveryNames names_;
};

TEST_F(DiscoveryObjectsTest, FirstPartyGetsANewBlockAndOthersJoinIt) {
    KAVDiscoveryObjects first;
    // A kNew open leaves this party holding the mutex, as the mutex test below shows, so the party
    // fills in the block and then calls Unlock.
    ASSERT_EQ(first.Open(names_), KAVDiscoveryObjects::Join::kNew);
    first.Block().Set(KAVIpcBlock::kDaemonPort, 4711);
    first.Unlock();

    KAVDiscoveryObjects second;
    ASSERT_EQ(second.Open(names_), KAVDiscoveryObjects::Join::kExisting);
    EXPECT_EQ(second.Block().Get(KAVIpcBlock::kDaemonPort), 4711);

    // The first party leaving does not make the block new while the second stays.
    first.Close();
    KAVDiscoveryObjects third;
    ASSERT_EQ(third.Open(names_), KAVDiscoveryObjects::Join::kExisting);
    EXPECT_EQ(third.Block().Get(KAVIpcBlock::kDaemonPort), 4711);
}

TEST_F(DiscoveryObjectsTest, BlockIsNewAndZeroedAgainOnceEveryPartyClosed) {
    {
        // The party is closed when it leaves this scope, leaving no party, so the next Open is
        // kNew and every field reads zero even though Initialise(1234) ran.
        KAVDiscoveryObjects party;
        ASSERT_EQ(party.Open(names_), KAVDiscoveryObjects::Join::kNew);
        party.Block().Initialise(1234);
        party.Unlock();
    }
    KAVDiscoveryObjects later;
    ASSERT_EQ(later.Open(names_), KAVDiscoveryObjects::Join::kNew);
    // Reads the whole block one 4-byte field at a time, naming each field by its byte offset.
    for (size_t offset = 0; offset < KAVIpcBlock::kSize; offset += 4) {
        EXPECT_EQ(later.Block().Get(static_cast<KAVIpcBlock::Field>(offset)), 0) << offset;
    }
    later.Unlock();
}

TEST_F(DiscoveryObjectsTest, ObjectsAreTheHashedFilesOfTheIpcFolder) {
    KAVDiscoveryObjects party;
    ASSERT_EQ(party.Open(names_), KAVDiscoveryObjects::Join::kNew);
    party.Block().Set(KAVIpcBlock::kDaemonPort, 0x0102);
    party.Unlock();
    EXPECT_TRUE(std::filesystem::is_regular_file(IpcFile(names_.mutexName, ".lock")));
    EXPECT_TRUE(std::filesystem::is_regular_file(IpcFile(names_.blockName, ".ref")));
    const std::string blockFile = IpcFile(names_.blockName, ".blk");
    // The block file is 36 bytes; Set(kDaemonPort, 0x0102) shows 0x02 at byte 32 and 0x01 at byte
    // 33, low byte first.
    ASSERT_EQ(std::filesystem::file_size(blockFile), 36u);
    std::ifstream in(blockFile, std::ios::binary);
    char bytes[36] = {};
    in.read(bytes, sizeof bytes);
    EXPECT_EQ(bytes[32], 0x02);
    EXPECT_EQ(bytes[33], 0x01);
}

TEST_F(DiscoveryObjectsTest, MutexExcludesOtherOpensOfTheSameName) {
    KAVDiscoveryObjects party;
    ASSERT_EQ(party.Open(names_), KAVDiscoveryObjects::Join::kNew);
    // A second, separate IpcFileLock on the same lock file sees the party's hold: TryLock fails
    // while the party holds it, succeeds after Unlock, and fails again once the party calls Lock.
    IpcFileLock other;
    ASSERT_TRUE(other.Open(IpcFile(names_.mutexName, ".lock")));
    EXPECT_FALSE(other.TryLock()); // still owned from the new block's creation
    party.Unlock();
    EXPECT_TRUE(other.TryLock());
    other.Unlock();
    party.Lock();
    EXPECT_FALSE(other.TryLock());
    party.Unlock();
}

TEST_F(DiscoveryObjectsTest, APlantedFolderOrLinkIsNotTakenForALockFile) {
    std::filesystem::create_directories(root_ + "/ipc");
    // A folder where the lock file belongs makes Open report kFailed and leave the party closed.
    std::filesystem::create_directory(IpcFile(names_.mutexName, ".lock"));
    KAVDiscoveryObjects party;
    EXPECT_EQ(party.Open(names_), KAVDiscoveryObjects::Join::kFailed);
    EXPECT_FALSE(party.IsOpen());

    std::filesystem::remove(IpcFile(names_.mutexName, ".lock"));
    // A symbolic link where the ".ref" file belongs also makes Open fail, and the file the link
    // points to is never created.
    std::filesystem::create_symlink(root_ + "/elsewhere", IpcFile(names_.blockName, ".ref"));
    EXPECT_EQ(party.Open(names_), KAVDiscoveryObjects::Join::kFailed);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/elsewhere"));
}

} // namespace
