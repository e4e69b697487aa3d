// The daemon's folder move: a rename when it can, else a flushed copy that replaces the
// source only once it is whole. The crossing of file systems is made twice: by a rename
// that fails with EXDEV on one file system, and for real between the test's folder and
// /dev/shm when those are different file systems.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "daemon/folders/folder_move.h"
#include "engine/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A rename between two folders crosses file systems; one inside a folder does not.
int CrossingRename(const char* from, const char* to) {
    if (fs::path(from).parent_path() == fs::path(to).parent_path()) return std::rename(from, to);
    errno = EXDEV;
    return -1;
}

int RefusingRename(const char*, const char*) {
    errno = EACCES;
    return -1;
}

class FolderMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.MakeFolder("src/deep/deeper");
        folder_.WriteFile("src/config.txt", "kuid <kuid:12:1>\n");
        folder_.WriteFile("src/deep/deeper/mesh.pm", std::string(200000, 'm'));
        folder_.MakeFolder("dst");
    }
    void TearDown() override { SetFolderRenameForTesting(nullptr); }

    void ExpectMovedTo(const std::string& target) {
        EXPECT_FALSE(folder_.Exists("src"));
        EXPECT_EQ(folder_.ReadFile(target + "/config.txt"), "kuid <kuid:12:1>\n");
        EXPECT_EQ(folder_.ReadFile(target + "/deep/deeper/mesh.pm"), std::string(200000, 'm'));
    }

    TempFolder folder_;
};

TEST_F(FolderMoveTest, ACrossingRenameFallsBackToACopy) {
    SetFolderRenameForTesting(&CrossingRename);
    std::string error;
    ASSERT_TRUE(MoveFolder(folder_.Path("src"), folder_.Path("dst/asset"), error)) << error;
    ExpectMovedTo("dst/asset");
    EXPECT_FALSE(folder_.Exists("dst/asset.moving"));
    EXPECT_FALSE(folder_.Exists("src.moved"));
    EXPECT_FALSE(folder_.Exists("src.deleting"));
}

// Any other failure leaves the source whole and says why.
TEST_F(FolderMoveTest, AFailedMoveKeepsTheSourceAndGivesTheCause) {
    SetFolderRenameForTesting(&RefusingRename);
    std::string error;
    EXPECT_FALSE(MoveFolder(folder_.Path("src"), folder_.Path("dst/asset"), error));
    EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
    EXPECT_TRUE(folder_.Exists("src/deep/deeper/mesh.pm"));
    EXPECT_FALSE(folder_.Exists("dst/asset"));
}

// A copy that cannot finish (a file it cannot read) leaves no part of itself behind.
TEST_F(FolderMoveTest, AnUnfinishedCopyLeavesTheSourceAndNoPartialCopy) {
    ASSERT_EQ(mkfifo(folder_.Path("src/deep/pipe").c_str(), 0600), 0);
    SetFolderRenameForTesting(&CrossingRename);
    std::string error;
    EXPECT_FALSE(MoveFolder(folder_.Path("src"), folder_.Path("dst/asset"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(folder_.Exists("src/deep/deeper/mesh.pm"));
    EXPECT_FALSE(folder_.Exists("dst/asset"));
    EXPECT_FALSE(folder_.Exists("dst/asset.moving"));
}

// A folder given up leaves nothing, neither under its name nor under the name of its
// removal; one already named for removal (a copy cut short) is removed where it is, and a
// removal of the same name cut short earlier is finished first.
TEST_F(FolderMoveTest, AFolderGivenUpLeavesNothing) {
    const struct {
        const char* what;
        const char* folder;
        bool made;
        const char* leftover; // a folder given up earlier whose removal was cut short
    } cases[] = {
        {"an asset's folder", "src", true, nullptr},
        {"a copy cut short", "dst/asset.moving", true, nullptr},
        {"beside an earlier removal of its name", "dst/asset", true, "dst/asset.deleting"},
        {"a folder that is not there", "dst/none", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.made) {
            folder_.MakeFolder(std::string(c.folder) + "/deep");
            folder_.WriteFile(std::string(c.folder) + "/deep/mesh.pm", "m");
        }
        if (c.leftover) {
            folder_.MakeFolder(c.leftover);
            folder_.WriteFile(std::string(c.leftover) + "/part.pm", "p");
        }
        EXPECT_TRUE(GiveUpFolder(folder_.Path(c.folder)));
        EXPECT_FALSE(folder_.Exists(c.folder));
        EXPECT_FALSE(folder_.Exists(std::string(c.folder) + ".deleting"));
        EXPECT_TRUE(folder_.Exists("dst"));
    }
}

TEST_F(FolderMoveTest, AMoveOntoAnotherFileSystemCopies) {
    struct stat here {
    }, shm{};
    if (stat(folder_.Root().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system at /dev/shm beside " << folder_.Root();
    }
    const fs::path other = fs::path("/dev/shm") / ("folder-move-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(MoveFolder(folder_.Path("src"), other, error)) << error;
    EXPECT_FALSE(folder_.Exists("src"));
    EXPECT_EQ(fs::file_size(other / "deep/deeper/mesh.pm"), 200000u);
    ASSERT_TRUE(MoveFolder(other, folder_.Path("dst/back"), error)) << error;
    ExpectMovedTo("dst/back");
    EXPECT_FALSE(fs::exists(other));
}

} // namespace
