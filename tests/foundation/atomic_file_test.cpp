// WriteFileAtomically: the target holds exactly the new bytes afterwards; when a step fails
// (no folder, a target that cannot be replaced) the old target is untouched, the cause is
// named with the target's path, and no temporary file is left beside it. The file's mode
// survives the replacement, and every name the folder allows can be written.
#include "foundation/files/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "stream_test_support.h"
#include "support/other_user.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public TempFilesTest {
  protected:
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(root_), {}));
    }
};

TEST_F(AtomicFileTest, ReplacesTheWholeFile) {
    Make("table.txt", Pattern(5000));
    std::string error;
    const std::string bytes = "short\n";
    ASSERT_TRUE(WriteFileAtomically(At("table.txt"), bytes, error)) << error;
    EXPECT_TRUE(Load(At("table.txt")) == Bytes(bytes.begin(), bytes.end()));
    ASSERT_TRUE(WriteFileAtomically(At("new.txt"), "", error)) << error;
    EXPECT_TRUE(Load(At("new.txt")).empty());
    EXPECT_EQ(Entries(), 2u);
}

// A replaced file keeps its permissions; a mode given is taken exactly, whatever the old
// file or the umask allowed.
TEST_F(AtomicFileTest, TheNewFileKeepsTheOldModeOrTakesTheOneGiven) {
    const auto mode = [&](const char* name) { return fs::status(At(name)).permissions(); };
    std::string error;
    Make("private.txt", Pattern(10));
    fs::permissions(At("private.txt"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(At("private.txt"), "new", error)) << error;
    EXPECT_EQ(mode("private.txt"), fs::perms::owner_read | fs::perms::owner_write);

    Make("open.txt", Pattern(10));
    fs::permissions(At("open.txt"), fs::perms::all);
    ASSERT_TRUE(WriteFileAtomically(At("open.txt"), "new", error, 0600)) << error;
    EXPECT_EQ(mode("open.txt"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(At("fresh.txt"), "new", error, 0600)) << error;
    EXPECT_EQ(mode("fresh.txt"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothing) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(At("no/such/folder/table.txt"), "x", error));
    EXPECT_EQ(error,
              "cannot write " + At("no/such/folder/table.txt") + ": " + std::strerror(ENOENT));

    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(At("table.txt"));
    Make("table.txt/kept", Pattern(10));
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(At("table.txt"), "new", error));
    EXPECT_NE(error.find("cannot rename the new file to " + At("table.txt")), std::string::npos)
        << error;
    EXPECT_TRUE(Load(At("table.txt/kept")) == Pattern(10));
    EXPECT_EQ(Entries(), 1u);
}

// The folder's flush is what makes the new name last through a power cut, so a folder that
// cannot be flushed (here one its user may write in but not read, which cannot be opened)
// fails the write, naming the folder, although the new bytes are in place. Root opens every
// folder, so when the test runs as root the write is done as another user.
TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedFailsTheWrite) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    fs::create_directory(At("drop"));
    Make("drop/table.txt", Pattern(10));
    fs::permissions(At("drop"), fs::perms::owner_write | fs::perms::owner_exec);
    test_support::GiveToOtherUser(*user, root_);
    std::string why;
    const std::optional<std::string> error = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string error = "written";
            (void)WriteFileAtomically(At("drop/table.txt"), "new", error);
            return error;
        },
        why);
    fs::permissions(At("drop"), fs::perms::owner_all);
    if (!error) GTEST_SKIP() << why;
    EXPECT_EQ(*error, "cannot flush " + At("drop") + ": " + std::strerror(EACCES));
    const std::string bytes = "new";
    EXPECT_TRUE(Load(At("drop/table.txt")) == Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(At("drop")), {}), 1);
}

// Names of 244 to 255 bytes fit the folder while "<name>.tmp-<pid>-<n>" does not: the new
// file then takes a short name of its own, so they are written and replaced like any other.
// A name the folder cannot hold is refused by that name.
TEST_F(AtomicFileTest, EveryNameTheFolderAllowsIsWritten) {
    std::string error;
    for (const size_t length : {200u, 243u, 244u, 250u, 255u}) {
        const std::string name(length, 'n');
        ASSERT_TRUE(WriteFileAtomically(At(name), "first", error)) << length << ": " << error;
        ASSERT_TRUE(WriteFileAtomically(At(name), "second", error)) << length << ": " << error;
        EXPECT_TRUE(Load(At(name)) == Ascii("second")) << length;
    }
    EXPECT_EQ(Entries(), 5u);
    const std::string tooLong(256, 'n');
    EXPECT_FALSE(WriteFileAtomically(At(tooLong), "x", error));
    EXPECT_EQ(error, "cannot write " + At(tooLong) + ": " + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(Entries(), 5u);
}

} // namespace
