// Discovery names: the exact mutex and block names built from a database path, their
// "kav-<FNV-1a 64>" file names (expected hex written by hand and re-derived by a loop of
// this test's own), the paths that are refused, and the choice of the IPC folder.
#include "foundation/ipc/ipc_names.h"
#include "foundation/text/fnv1a.h"
#include "support/hand_fnv1a.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using test_support::HandFnv1a64;

// The folder keeps its case: folders that differ only in case are two installations here.
TEST(DiscoveryNames, MixedCaseDatabasePathGivesTheExactNames) {
    // The input uses backslashes, and the expected values show two things. The database folder
    // keeps those backslashes. The mutex name is the fixed prefix followed directly by the folder
    // with each backslash turned into a slash. The block name is the mutex name plus "/-ipc2".
    KAVDiscoveryNames names;
    ASSERT_TRUE(BuildDiscoveryNames("\\Program Files\\Kodrin\\UserData\\Assets.TDX", names));
    EXPECT_EQ(names.databaseFolder, "\\Program Files\\Kodrin\\UserData");
    EXPECT_EQ(names.mutexName,
              "09731AC6-B611-4e2a-B181-578073F64F24/Program Files/Kodrin/UserData");
    EXPECT_EQ(names.blockName,
              "09731AC6-B611-4e2a-B181-578073F64F24/Program Files/Kodrin/UserData/-ipc2");
    // The same path in lower case must give a different mutex name, so no case folding happens
    // anywhere in building the names.
    KAVDiscoveryNames lower;
    ASSERT_TRUE(BuildDiscoveryNames("\\program files\\kodrin\\userdata\\assets.tdx", lower));
    EXPECT_NE(lower.mutexName, names.mutexName);
}

// Each stem is checked twice: once against hex written by hand and once against HandFnv1a64's own
// loop. A wrong literal and a wrong library hash would have to agree to pass both checks.
TEST(DiscoveryNames, FileNamesAreTheFnv1a64OfTheFullNames) {
    const std::string mutexName =
        "09731AC6-B611-4e2a-B181-578073F64F24/program files/kodrin/userdata";
    const std::string blockName = mutexName + "/-ipc2";
    EXPECT_EQ(DiscoveryFileStem(mutexName), "kav-07ff3fea7ca2583b");
    EXPECT_EQ(DiscoveryFileStem(blockName), "kav-cbe5c1052484083b");
    EXPECT_EQ(DiscoveryFileStem(mutexName), "kav-" + HandFnv1a64(mutexName));
    EXPECT_EQ(DiscoveryFileStem(blockName), "kav-" + HandFnv1a64(blockName));
    // DiscoveryFilePath joins the folder, a slash, the stem and the ending, so "/run/k" plus
    // kBlockFileEnding gives ".../kav-<hash>.blk".
    EXPECT_EQ(DiscoveryFilePath("/run/k", blockName, kBlockFileEnding),
              "/run/k/kav-cbe5c1052484083b.blk");
}

// With no bytes to fold in, hashing "" returns the starting value unchanged.
TEST(DiscoveryNames, HashMatchesPublishedFnv1a64Values) {
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Bytes above 0x7F are hashed as unsigned bytes.
    EXPECT_EQ(DiscoveryFileStem("\xE9t\xE9"), "kav-" + HandFnv1a64("\xE9t\xE9"));
}

// A path is accepted only if "assets.tdx" is its last component in any letter case, the name
// appears once, and a folder comes before it under either separator. The folder is then everything
// before that final separator.
TEST(DiscoveryNames, OnlyAPathNamingAssetsTdxOnceIsAccepted) {
    struct Case {
        const char* path;
        const char* folder; // null: refused
    };
    const Case cases[] = {
        {"/data/ASSETS.TDX", "/data"},
        {"\\a\\assets.tdx", "\\a"},
        {"/x/assets.tdx/y/assets.tdx", nullptr}, // holds the name twice
        {"/x/assets.tdx.bak", nullptr},
        {"/x/myassets.tdx", nullptr}, // not a file of that name
        {"assets.tdx", nullptr},      // no folder before it
        {"", nullptr},
        {"/x/assets.td", nullptr},
    };
    for (const Case& c : cases) {
        KAVDiscoveryNames names;
        const bool built = BuildDiscoveryNames(c.path, names);
        // Whether names were built must match whether the row expects a folder. Streaming c.path
        // names the failing row.
        EXPECT_EQ(built, c.folder != nullptr) << c.path;
        // The folder is compared only on accepted rows. Testing c.folder as well keeps a null from
        // reaching EXPECT_EQ when a refused path is wrongly built.
        if (built && c.folder) {
            EXPECT_EQ(names.databaseFolder, c.folder) << c.path;
        }
    }
}

// Sets or unsets the IPC variables for one test and restores them afterwards.
class IpcFolderTest : public ::testing::Test {
  protected:
    // Each variable's previous value, or the fact that it was unset, is saved before it is unset.
    // Every test therefore starts with neither variable set, which the /tmp test depends on, and
    // TearDown can put them back.
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        // root_ is the temporary folder under which the tests place every folder they ask for.
        ASSERT_TRUE(temp_.Ok());
        root_ = temp_.Path();
    }
    // TearDown runs even after a failed assertion, so one test's setenv never carries over into
    // later tests in the same process.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // These are the two variables GetIpcFolder consults. The tests show that KODRIN_IPC_DIR, when
    // non-empty, takes precedence over XDG_RUNTIME_DIR.
    static constexpr const char* kVariables[] = {"KODRIN_IPC_DIR", "XDG_RUNTIME_DIR"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    test_support::TempFolder temp_{"ipc_names_test"};
    std::string root_;
};

// lstat reports a symbolic link's own mode rather than its target's. Masking with 07777 drops the
// file-type bits. A missing path gives 0, which never equals 0700.
mode_t ModeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// "<root>/ipc" does not exist beforehand, so GetIpcFolder must create it, and with mode 0700.
TEST_F(IpcFolderTest, ExplicitFolderWinsOverTheRuntimeFolder) {
    setenv("KODRIN_IPC_DIR", (root_ + "/ipc").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    std::string folder;
    ASSERT_TRUE(GetIpcFolder(folder));
    EXPECT_EQ(folder, root_ + "/ipc");
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// The runtime folder is not used as it stands: a "kodrin" subfolder is made inside it.
TEST_F(IpcFolderTest, RuntimeFolderGetsItsOwnSubfolder) {
    setenv("KODRIN_IPC_DIR", "", 1); // empty counts as unset
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    std::string folder;
    ASSERT_TRUE(GetIpcFolder(folder));
    EXPECT_EQ(folder, root_ + "/kodrin");
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// With neither variable set, the folder name carries the user id, for example "/tmp/kodrin-1000"
// for uid 1000. This test creates that folder in the real /tmp.
TEST_F(IpcFolderTest, WithoutVariablesTheFolderIsPerUserInTmp) {
    std::string folder;
    ASSERT_TRUE(GetIpcFolder(folder));
    EXPECT_EQ(folder, "/tmp/kodrin-" + std::to_string(getuid()));
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST_F(IpcFolderTest, AWideFolderIsNarrowedAndALinkOrFileIsRefused) {
    const std::string wide = root_ + "/wide";
    // mkdir's mode is reduced by the umask, so chmod follows to guarantee the folder really starts
    // out as 0777.
    ASSERT_EQ(mkdir(wide.c_str(), 0777), 0);
    ASSERT_EQ(chmod(wide.c_str(), 0777), 0);
    setenv("KODRIN_IPC_DIR", wide.c_str(), 1);
    std::string folder;
    ASSERT_TRUE(GetIpcFolder(folder));
    EXPECT_EQ(ModeOf(wide), 0700u);

    const std::string link = root_ + "/link";
    // The link points at a folder that was just accepted, yet it is refused, so the link itself is
    // checked rather than its target.
    ASSERT_EQ(symlink(wide.c_str(), link.c_str()), 0);
    setenv("KODRIN_IPC_DIR", link.c_str(), 1);
    EXPECT_FALSE(GetIpcFolder(folder));

    const std::string file = root_ + "/file";
    // An ordinary file at the named path is refused instead of being used as the folder.
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    setenv("KODRIN_IPC_DIR", file.c_str(), 1);
    EXPECT_FALSE(GetIpcFolder(folder));
}

} // namespace
