// The file-system statics of Kiv::File: Exists, Unlink, Rename (never replacing), Md with
// parents, Prune (links removed, not followed; any depth), GetCwd and Subst.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/file.h"
#include "support/folder_chain.h"
#include "temp_folder.h"

namespace {

using Kiv::File;
using Kiv::FileResult;

class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.Root().empty()); }
    // Returns the full path of name inside the test's own temporary folder.
    std::string At(const std::string& name) const { return folder.Path(name); }
    TempFolder folder;
};

TEST_F(FileSystemTest, ExistsAnswersForFilesAndFolders) {
    folder.WriteFile("f.txt", "1");
    folder.MakeFolder("Sub");
    // Names are looked up regardless of case, so "sub" finds the folder "Sub".
    EXPECT_TRUE(File::Exists(At("f.txt").c_str()).IsOk());
    EXPECT_TRUE(File::Exists(At("sub").c_str()).IsOk());
    FileResult missing = File::Exists(At("none").c_str());
    EXPECT_EQ(missing.GetCode(), FileResult::kNotFound);
    // A result converts to false when it is not OK. Text gives "not found" for this code and
    // "success" for a default result.
    EXPECT_FALSE(missing);
    EXPECT_STREQ(missing.Text(), "not found");
    EXPECT_STREQ(FileResult().Text(), "success");
    // An empty or null path is an invalid argument, which is a different code from not found.
    EXPECT_EQ(File::Exists("").GetCode(), FileResult::kInvalidArgument);
    EXPECT_EQ(File::Exists(nullptr).GetCode(), FileResult::kInvalidArgument);
}

TEST_F(FileSystemTest, UnlinkRemovesFilesButNotFolders) {
    folder.WriteFile("f.txt", "1");
    folder.MakeFolder("d");
    // "F.TXT" resolves to "f.txt". A folder is refused with kIsAFolder and left in place, and a
    // second unlink of the removed file reports kNotFound.
    EXPECT_TRUE(File::Unlink(At("F.TXT").c_str()).IsOk());
    EXPECT_FALSE(folder.Exists("f.txt"));
    EXPECT_EQ(File::Unlink(At("d").c_str()).GetCode(), FileResult::kIsAFolder);
    EXPECT_TRUE(folder.Exists("d"));
    EXPECT_EQ(File::Unlink(At("f.txt").c_str()).GetCode(), FileResult::kNotFound);
}

TEST_F(FileSystemTest, RenameMovesButNeverReplaces) {
    folder.WriteFile("a.txt", "A");
    folder.WriteFile("b.txt", "B");
    folder.MakeFolder("Target");
    // An existing target is never replaced: the call fails with kAlreadyExists, and both files
    // keep their content.
    EXPECT_EQ(File::Rename(At("a.txt").c_str(), At("b.txt").c_str()).GetCode(),
              FileResult::kAlreadyExists);
    EXPECT_EQ(folder.ReadFile("a.txt"), "A");
    EXPECT_EQ(folder.ReadFile("b.txt"), "B");

    // The source and the target's folder part ("target" to "Target") are resolved regardless of
    // case, while the new name keeps the case it is given.
    EXPECT_TRUE(File::Rename(At("A.TXT").c_str(), At("target/Moved.txt").c_str()).IsOk());
    EXPECT_EQ(folder.ReadFile("Target/Moved.txt"), "A");
    EXPECT_FALSE(folder.Exists("a.txt"));

    // A change of case only.
    EXPECT_TRUE(File::Rename(At("b.txt").c_str(), At("B.TXT").c_str()).IsOk());
    // Although "B.TXT" resolves to the source file itself, this does not count as an existing
    // target, and afterwards only the new spelling exists.
    EXPECT_EQ(folder.ReadFile("B.TXT"), "B");
    EXPECT_FALSE(folder.Exists("b.txt"));

    EXPECT_EQ(File::Rename(At("none").c_str(), At("other").c_str()).GetCode(),
              FileResult::kNotFound);
}

TEST_F(FileSystemTest, MdMakesParentsAndAcceptsAnExistingFolder) {
    // Md creates every missing parent and accepts a folder that already exists. A file in the way,
    // or a path below a file, fails and leaves the file untouched.
    EXPECT_TRUE(File::Md(At("one/two/three").c_str()).IsOk());
    EXPECT_TRUE(std::filesystem::is_directory(At("one/two/three")));
    EXPECT_TRUE(File::Md(At("one/two").c_str()).IsOk());
    folder.WriteFile("one/file", "x");
    EXPECT_FALSE(File::Md(At("one/file").c_str()).IsOk());
    EXPECT_FALSE(File::Md(At("one/file/below").c_str()).IsOk());
    EXPECT_EQ(folder.ReadFile("one/file"), "x");
}

TEST_F(FileSystemTest, PruneRemovesATreeWithoutFollowingLinks) {
    folder.MakeFolder("tree/a/b");
    folder.WriteFile("tree/a/b/deep.txt", "d");
    folder.WriteFile("tree/top.txt", "t");
    folder.MakeFolder("outside");
    folder.WriteFile("outside/keep.txt", "k");
    // The link leads out of the tree, so Prune must remove the link itself without entering it;
    // keep.txt proves that nothing outside was deleted.
    std::filesystem::create_directory_symlink(At("outside"), At("tree/a/link"));

    EXPECT_TRUE(File::Prune(At("TREE").c_str()).IsOk());
    EXPECT_FALSE(folder.Exists("tree"));
    EXPECT_EQ(folder.ReadFile("outside/keep.txt"), "k");

    folder.WriteFile("plain.txt", "p");
    // A file is refused with kNotAFolder and stays, and a missing path gives kNotFound.
    EXPECT_EQ(File::Prune(At("plain.txt").c_str()).GetCode(), FileResult::kNotAFolder);
    EXPECT_TRUE(folder.Exists("plain.txt"));
    EXPECT_EQ(File::Prune(At("none").c_str()).GetCode(), FileResult::kNotFound);
}

// A chain deeper than a recursion should go and than the files the process may hold open,
// with a side branch half way down and a link at the bottom: all of it goes, and only it.
TEST_F(FileSystemTest, PruneRemovesATreeOfAnyDepth) {
    // With 600 levels and the open-file limit lowered to 256 at most, Prune cannot finish by
    // holding one handle per level.
    constexpr int kDepth = 600;
    folder.MakeFolder("n");
    ASSERT_TRUE(test_support::MakeFolderChain(At("n"), kDepth));
    std::string deep = "n";
    for (int level = 0; level < kDepth; ++level) {
        deep += "/d";
        // At level 300, the path holds 301 "d" components, and the side branch is made there.
        if (level == kDepth / 2) folder.MakeFolder(deep + "/side/more");
    }
    folder.WriteFile(deep + "/bottom.txt", "b");
    folder.MakeFolder("outside");
    folder.WriteFile("outside/keep.txt", "k");
    std::filesystem::create_directory_symlink(At("outside"), At(deep + "/link"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    // min keeps the current limit when it is already below 256.
    few.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const FileResult pruned = File::Prune(At("n").c_str());
    // The limit is restored before any check, so a failed expectation cannot leave the limit
    // lowered for the tests that follow.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(pruned.IsOk()) << pruned.Text();
    EXPECT_FALSE(folder.Exists("n"));
    EXPECT_EQ(folder.ReadFile("outside/keep.txt"), "k");
}

TEST_F(FileSystemTest, GetCwdIsTheWorkingFolder) {
    EXPECT_EQ(std::string(File::GetCwd().c_str()), std::filesystem::current_path().string());
}

TEST_F(FileSystemTest, SubstMakesALocationNameReachTheFolder) {
    folder.MakeFolder("Scripts/Lib");
    folder.WriteFile("Scripts/Lib/A.gs", "script");
    // The folder is given with mixed separators and a trailing slash. The name "kivfsscripts" then
    // reaches Scripts/Lib/A.gs through "lib\\a.gs", looked up regardless of case.
    File::Subst("kivfsscripts", (folder.Root() + "\\Scripts/").c_str(), true);
    File file;
    ASSERT_TRUE(file.Open("kivfsscripts\\lib\\a.gs", 16).IsOk());
    char text[7] = {};
    EXPECT_EQ(file.Read(text, 1, 6), 6u);
    EXPECT_STREQ(text, "script");
    file.Close();

    // Subst with the name alone removes the mapping, so the same path no longer exists.
    File::Subst("kivfsscripts");
    EXPECT_FALSE(File::Exists("kivfsscripts/lib/a.gs").IsOk());
}

} // namespace
