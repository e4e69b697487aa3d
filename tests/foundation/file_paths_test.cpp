// Base-relative file operations, the file search and path canonicalising, on a scratch tree.
#include "foundation/files/file_paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch folder; base_ holds its path as a PString, the base the "Under"
// functions join relative paths to, while an empty PString stands for no base.
class FilePathsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        root_ = temp_.Path();
        base_ = Kiv::PString(root_.c_str());
    }

    // Creates any missing parent folders first, then writes the one byte "x" so the file exists
    // with content.
    void Touch(const std::string& relative) {
        fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
        std::ofstream(root_ + "/" + relative) << "x";
    }
    std::string At(const std::string& relative) const { return root_ + "/" + relative; }

    test_support::TempFolder temp_{"file_paths_test"};
    std::string root_;
    Kiv::PString base_;
};

TEST_F(FilePathsTest, AbsolutePathsBeginWithASeparator) {
    // Either kind of separator at the start makes a path absolute; the empty path is not absolute.
    EXPECT_TRUE(IsAbsolutePath("/tmp/x"));
    EXPECT_TRUE(IsAbsolutePath("\\tmp\\x"));
    EXPECT_FALSE(IsAbsolutePath("tmp/x"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

TEST_F(FilePathsTest, MakeDirectoryUnderJoinsBaseAndPath) {
    // Mixed separators in the relative part still give nested folders; with no base only an
    // absolute path is accepted, and a relative one fails.
    EXPECT_TRUE(MakeDirectoryUnder(base_, "one\\two/three"));
    EXPECT_TRUE(fs::is_directory(At("one/two/three")));
    EXPECT_TRUE(MakeDirectoryUnder(Kiv::PString(), At("abs").c_str()));
    EXPECT_TRUE(fs::is_directory(At("abs")));
    EXPECT_FALSE(MakeDirectoryUnder(Kiv::PString(), "relative"));
}

TEST_F(FilePathsTest, FileExistsUnderCountsRelativePathsWithoutBaseAsExisting) {
    Touch("Assets/Config.TXT");
    EXPECT_TRUE(FileExistsUnder(base_, "Assets/Config.TXT"));
    // The file was made as "Assets/Config.TXT", yet the lowered name with backslashes finds it,
    // and the folder name alone counts as existing too.
    EXPECT_TRUE(FileExistsUnder(base_, "assets\\config.txt")); // case-insensitive resolution
    EXPECT_TRUE(FileExistsUnder(base_, "assets"));
    EXPECT_FALSE(FileExistsUnder(base_, "assets/missing.txt"));
    EXPECT_TRUE(FileExistsUnder(Kiv::PString(), At("assets/config.txt").c_str()));
    EXPECT_FALSE(FileExistsUnder(Kiv::PString(), At("missing").c_str()));
    // With no base an absolute path is checked on disk, while any relative path is reported as
    // existing although nothing of that name was made.
    EXPECT_TRUE(FileExistsUnder(Kiv::PString(), "no/such/relative/file"));
}

TEST_F(FilePathsTest, RenameFileUnderNeedsBaseOrTwoAbsolutePaths) {
    Touch("a.txt");
    EXPECT_TRUE(RenameFileUnder(base_, "a.txt", "b.txt"));
    EXPECT_TRUE(fs::exists(At("b.txt")));
    // With no base both names must be absolute: a mix of one relative and one absolute fails and
    // leaves b.txt where it was.
    EXPECT_FALSE(RenameFileUnder(Kiv::PString(), "b.txt", At("c.txt").c_str()));
    EXPECT_FALSE(RenameFileUnder(Kiv::PString(), At("b.txt").c_str(), "c.txt"));
    EXPECT_TRUE(fs::exists(At("b.txt")));
    EXPECT_TRUE(RenameFileUnder(Kiv::PString(), At("b.txt").c_str(), At("c.txt").c_str()));
    EXPECT_TRUE(fs::exists(At("c.txt")));
    EXPECT_FALSE(RenameFileUnder(base_, "missing.txt", "d.txt"));
}

TEST_F(FilePathsTest, DeleteTreeUnderRemovesTreesAndFiles) {
    Touch("tree/sub/deep/file.txt");
    Touch("tree/other.txt");
    Touch("single.txt");
    // An empty relative path fails instead of deleting the base itself, which the next line checks
    // is still there.
    EXPECT_FALSE(DeleteTreeUnder(base_, ""));
    EXPECT_TRUE(fs::exists(root_));
    // "Tree" finds the folder "tree" case-insensitively and its whole subtree goes; a plain file
    // is removed the same way, while a missing name and a call with no base both fail.
    EXPECT_TRUE(DeleteTreeUnder(base_, "Tree"));
    EXPECT_FALSE(fs::exists(At("tree")));
    EXPECT_TRUE(DeleteTreeUnder(base_, "single.txt"));
    EXPECT_FALSE(fs::exists(At("single.txt")));
    EXPECT_FALSE(DeleteTreeUnder(base_, "missing"));
    Touch("kept.txt");
    EXPECT_FALSE(DeleteTreeUnder(Kiv::PString(), "kept.txt"));
    EXPECT_TRUE(fs::exists(At("kept.txt")));
}

TEST_F(FilePathsTest, ContainsAnyFileSearchesEveryLevel) {
    fs::create_directories(At("empty/a/b/c"));
    // A tree holding only empty folders gives false, and so does a root that does not exist.
    EXPECT_FALSE(ContainsAnyFile(nullptr, At("empty").c_str()));
    EXPECT_FALSE(ContainsAnyFile("", At("missing").c_str()));

    Touch("tree/notes.txt");
    Touch("tree/x/y/Lib.GS");
    // Patterns are matched against file names at every depth and without regard to case: "*.gs"
    // and "lib.g?" both find x/y/Lib.GS, the empty pattern finds notes.txt, and "*.gsl" finds
    // nothing.
    EXPECT_TRUE(ContainsAnyFile("", At("tree").c_str()));
    EXPECT_TRUE(ContainsAnyFile("*.gs", At("tree").c_str()));
    EXPECT_TRUE(ContainsAnyFile("lib.g?", At("tree").c_str()));
    EXPECT_FALSE(ContainsAnyFile("*.gsl", At("tree").c_str()));
}

TEST_F(FilePathsTest, ContainsAnyFileDoesNotFollowFolderLinks) {
    fs::create_directories(At("loop/sub"));
    fs::create_directory_symlink(At("loop"), At("loop/sub/back"));
    fs::create_directory_symlink(At("loop"), At("loop/sub/again"));
    // Two links back to "loop" would make the walk endless if they were followed; the search ends
    // and finds no file.
    EXPECT_FALSE(ContainsAnyFile("", At("loop").c_str()));
    Touch("outside/file.txt");
    fs::create_directory_symlink(At("outside"), At("loop/link"));
    // A link to a folder that does hold a file is not followed either, so the answer stays false.
    EXPECT_FALSE(ContainsAnyFile("", At("loop").c_str()));
}

TEST(IsDotDirectory, OnlyDotAndDotDot) {
    EXPECT_TRUE(IsDotDirectory("."));
    EXPECT_TRUE(IsDotDirectory(".."));
    // Names that only begin or end with dots, or consist of three of them, are not dot folders,
    // and neither is the empty name.
    for (const char* name : {"", "...", ".hidden", "a.", "x"}) {
        EXPECT_FALSE(IsDotDirectory(name)) << name;
    }
}

// Separators and dots only: the case stays, as another spelling may be another file.
TEST(CanonicalisePath, NormalisesAndUsesBackslashesKeepingTheCase) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Covers a "." segment, a "Dist/.." pair that cancels out, a doubled separator, trailing
    // separators of either kind and a name with no separator, which stays as it is.
    const Case cases[] = {
        {"/Home/User/./Dist/../Build/", "\\Home\\User\\Build"},
        {"C/Program Files//Kodrin\\", "C\\Program Files\\Kodrin"},
        {"UserData", "UserData"},
    };
    for (const Case& c : cases) {
        Kiv::File::Path path(c.before);
        // The returned count is the length of the path as given, not of the result:
        // "/Home/User/./Dist/../Build/" gives 27, while "\Home\User\Build" is 16 characters long.
        EXPECT_EQ(CanonicalisePath(path), std::string(c.before).size());
        EXPECT_EQ(path.View(), c.after) << c.before;
    }
    // An empty path gives 0 and stays empty.
    Kiv::File::Path empty;
    EXPECT_EQ(CanonicalisePath(empty), 0u);
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace
