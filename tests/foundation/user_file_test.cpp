// WriteUserFile on every kind of path a user may name: the file a link (or a chain of links,
// or a dangling link) names gets the bytes while the link stays a link; a FIFO is written to
// as it stands when a reader holds it and refused at once when none does; a folder and a
// link loop are refused with the path and the reason; a file the user may not write is
// refused as cp refuses it and keeps its bytes, and so is a file that is one of the
// writer's inputs, by whatever name. Run as root, another user's file keeps its owner.
// UserFileWriter's two steps and its append mode follow the same rule. A FIFO stands in for
// a device: no test writes to a device of the machine.
#include "foundation/files/user_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "stream_test_support.h"
#include "support/other_user.h"

namespace fs = std::filesystem;

namespace {

class UserFileTest : public TempFilesTest {
  protected:
    std::string Text(const std::string& name) {
        const Bytes bytes = Load(At(name));
        return std::string(bytes.begin(), bytes.end());
    }
    fs::file_type TypeOf(const std::string& name) { return fs::symlink_status(At(name)).type(); }
    bool MakeFifo(const std::string& name) { return mkfifo(At(name).c_str(), 0600) == 0; }
};

// Each path: how it is made, the name written to, and where the bytes must land.
TEST_F(UserFileTest, ALinkStaysALinkAndWhatItNamesGetsTheBytes) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* named;  // the path given to the writer
        const char* landed; // the plain file that holds the bytes afterwards
    };
    const Case cases[] = {
        {"a plain file", [&] { Make("plain.dat", Ascii("old")); }, "plain.dat", "plain.dat"},
        {"a new file", [] {}, "new.dat", "new.dat"},
        {"a relative link",
         [&] {
             fs::create_directories(At("keep"));
             Make("keep/real.dat", Ascii("old"));
             fs::create_symlink("keep/real.dat", At("rel.dat"));
         },
         "rel.dat", "keep/real.dat"},
        {"an absolute link to a link",
         [&] {
             Make("far.dat", Ascii("old"));
             fs::create_symlink("far.dat", At("near.dat"));
             fs::create_symlink(At("near.dat"), At("abs.dat"));
         },
         "abs.dat", "far.dat"},
        {"a dangling link", [&] { fs::create_symlink("made.dat", At("dangling.dat")); },
         "dangling.dat", "made.dat"},
    };
    for (const Case& c : cases) {
        c.make();
        std::string error;
        ASSERT_TRUE(WriteUserFile(At(c.named), "new bytes", {}, error)) << c.what << ": " << error;
        EXPECT_EQ(Text(c.landed), "new bytes") << c.what;
        EXPECT_EQ(TypeOf(c.landed), fs::file_type::regular) << c.what;
        const fs::file_type named =
            std::string(c.named) == c.landed ? fs::file_type::regular : fs::file_type::symlink;
        EXPECT_EQ(TypeOf(c.named), named) << c.what;
    }
    // Nothing was left beside any target.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}

// A FIFO, named or reached through a link, is written to and stays a FIFO; the reader gets
// the bytes. Without a reader the write is refused at once, naming the FIFO.
TEST_F(UserFileTest, AFifoIsWrittenToAsItStandsOrRefusedWithoutAReader) {
    ASSERT_TRUE(MakeFifo("pipe"));
    fs::create_symlink("pipe", At("to-pipe"));
    for (const char* named : {"pipe", "to-pipe"}) {
        const int reader = open(At("pipe").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::string error;
        ASSERT_TRUE(WriteUserFile(At(named), "through the pipe", {}, error))
            << named << ": " << error;
        char got[64] = {};
        EXPECT_EQ(read(reader, got, sizeof got), 16) << named;
        EXPECT_EQ(std::string(got), "through the pipe") << named;
        close(reader);
        EXPECT_EQ(TypeOf("pipe"), fs::file_type::fifo) << named;
        EXPECT_EQ(TypeOf("to-pipe"), fs::file_type::symlink) << named;

        EXPECT_FALSE(WriteUserFile(At(named), "nobody reads", {}, error)) << named;
        EXPECT_EQ(error, "cannot write " + At("pipe") +
                             ": it is a FIFO that no process has open for reading")
            << named;
        EXPECT_EQ(TypeOf("pipe"), fs::file_type::fifo) << named;
    }
}

TEST_F(UserFileTest, WhatCannotBeWrittenIsRefusedWithThePathAndTheReason) {
    fs::create_directories(At("folder"));
    fs::create_symlink("folder", At("to-folder"));
    fs::create_symlink("loop-b", At("loop-a"));
    fs::create_symlink("loop-a", At("loop-b"));
    fs::create_symlink("missing/made.dat", At("nowhere.dat"));
    const struct {
        const char* named;
        std::string error;
    } cases[] = {
        {"folder", "cannot write " + At("folder") + ": it is a folder"},
        {"to-folder", "cannot write " + At("folder") + ": it is a folder"},
        {"loop-a", "cannot write " + At("loop-a") + ": Too many levels of symbolic links"},
        {"nowhere.dat", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteUserFile(At(c.named), "x", {}, error)) << c.named;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.named << ": " << error;
    }
    EXPECT_EQ(TypeOf("to-folder"), fs::file_type::symlink);
    EXPECT_EQ(TypeOf("loop-a"), fs::file_type::symlink);
    EXPECT_EQ(TypeOf("nowhere.dat"), fs::file_type::symlink);
    EXPECT_TRUE(fs::is_empty(At("folder")));
}

// A plain file the user may not write is refused even though the folder would allow the
// rename over it, and an error never names the temporary file: a read-only folder names the
// file that was to be written. Root may replace a read-only file (as cp lets root), so when
// the test runs as root the writes are done as another user.
TEST_F(UserFileTest, AFileTheUserMayNotWriteIsRefusedAndKeepsItsBytes) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Make("locked.dat", Ascii("OLD\n"));
    fs::create_symlink("locked.dat", At("to-locked.dat"));
    fs::create_directories(At("shut"));
    Make("shut/open.dat", Ascii("OLD\n"));
    fs::permissions(At("locked.dat"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(At("shut"), fs::perms::owner_read | fs::perms::owner_exec);
    test_support::GiveToOtherUser(*user, root_);

    using Mode = UserFileWriter::Mode;
    const auto denied = [&](const char* name) {
        return "cannot write " + At(name) + ": " + std::strerror(EACCES);
    };
    const struct {
        const char* named;
        Mode mode;
        std::string error;
    } cases[] = {
        {"locked.dat", Mode::kReplace, denied("locked.dat")},
        {"to-locked.dat", Mode::kReplace, denied("locked.dat")},
        {"locked.dat", Mode::kAppend, denied("locked.dat")},
        {"shut/open.dat", Mode::kReplace, denied("shut/open.dat")},
        {"shut/new.dat", Mode::kReplace, denied("shut/new.dat")},
        {"shut/new.dat", Mode::kAppend, denied("shut/new.dat")},
    };
    std::string why;
    const std::optional<std::string> errors = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            for (const auto& c : cases) {
                UserFileWriter writer;
                std::string error = "written";
                if (writer.Open(At(c.named), c.mode, {}, error)) (void)writer.Finish("NEW", error);
                all += error + "\n";
            }
            return all;
        },
        why);
    fs::permissions(At("shut"), fs::perms::owner_all);
    if (!errors) GTEST_SKIP() << why;
    std::string expected;
    for (const auto& c : cases)
        expected += c.error + "\n";
    EXPECT_EQ(*errors, expected);
    EXPECT_EQ(Text("locked.dat"), "OLD\n");
    EXPECT_EQ(Text("shut/open.dat"), "OLD\n");
    EXPECT_EQ(fs::status(At("locked.dat")).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(TypeOf("to-locked.dat"), fs::file_type::symlink);
    EXPECT_EQ(std::distance(fs::directory_iterator(At("shut")), {}), 1);
}

// Root's rights are cp's: root may replace a file made read-only, which keeps its mode.
TEST_F(UserFileTest, RootMayReplaceAReadOnlyFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may replace a file its mode keeps from it";
    Make("locked.dat", Ascii("OLD\n"));
    fs::permissions(At("locked.dat"), fs::perms::owner_read);
    std::string error;
    ASSERT_TRUE(WriteUserFile(At("locked.dat"), "NEW", {}, error)) << error;
    EXPECT_EQ(Text("locked.dat"), "NEW");
    EXPECT_EQ(fs::status(At("locked.dat")).permissions(), fs::perms::owner_read);
}

// A writer's input is never its output, whatever name reaches it: the input itself, a link
// or a chain of links to it, a second name of the same file (a hard link), or the input
// named through a link of its own. Each is refused in cp's words, in both modes, and the
// input keeps its bytes; a copy of the input, or an input that does not exist, refuses
// nothing.
TEST_F(UserFileTest, AnOutputThatIsTheWritersInputIsRefusedByEveryName) {
    using Mode = UserFileWriter::Mode;
    Make("source.gs", Ascii("SOURCE"));
    fs::create_symlink("source.gs", At("link.gse"));
    fs::create_symlink("link.gse", At("chain.gse"));
    fs::create_hard_link(At("source.gs"), At("hard.gse"));
    fs::create_symlink("source.gs", At("to-source.gs"));
    const struct {
        const char* named;
        const char* input;
    } refused[] = {
        {"source.gs", "source.gs"}, {"link.gse", "source.gs"},     {"chain.gse", "source.gs"},
        {"hard.gse", "source.gs"},  {"source.gs", "to-source.gs"}, {"hard.gse", "to-source.gs"},
    };
    for (const auto& c : refused) {
        for (const Mode mode : {Mode::kReplace, Mode::kAppend}) {
            SCOPED_TRACE(std::string(c.named) + " from " + c.input);
            UserFileWriter writer;
            std::string error;
            EXPECT_FALSE(writer.Open(At(c.named), mode, {At("other.gs"), At(c.input)}, error));
            EXPECT_EQ(error, "'" + At(c.named) + "' and '" + At(c.input) + "' are the same file");
        }
        std::string error;
        EXPECT_FALSE(WriteUserFile(At(c.named), "OUTPUT", {At(c.input)}, error)) << c.named;
    }
    EXPECT_EQ(Text("source.gs"), "SOURCE");
    EXPECT_EQ(TypeOf("link.gse"), fs::file_type::symlink);
    EXPECT_EQ(TypeOf("hard.gse"), fs::file_type::regular);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 5);

    Make("copy.gse", Ascii("SOURCE"));
    std::string error;
    ASSERT_TRUE(WriteUserFile(At("copy.gse"), "OUTPUT", {At("source.gs")}, error)) << error;
    ASSERT_TRUE(WriteUserFile(At("new.gse"), "OUTPUT", {At("missing.gs")}, error)) << error;
    EXPECT_EQ(Text("copy.gse"), "OUTPUT");
    EXPECT_EQ(Text("source.gs"), "SOURCE");
}

// A folder among the inputs (an asset's folder read for an archive) stands for every file
// below it: one named plainly, through a link, through a linked folder above it or with the
// folder itself named through a link is refused in both modes and keeps its bytes. A new
// file in the folder and a file beside it refuse nothing.
TEST_F(UserFileTest, AnInputFolderHoldsEveryFileBelowIt) {
    using Mode = UserFileWriter::Mode;
    fs::create_directories(At("asset/sub"));
    Make("asset/config.txt", Ascii("CONFIG"));
    Make("asset/sub/mesh.im", Ascii("MESH"));
    fs::create_symlink("asset/config.txt", At("to-config.cdp"));
    fs::create_symlink("asset", At("asset-link"));
    const struct {
        const char* named;
        const char* input;
    } refused[] = {
        {"asset/config.txt", "asset"},      {"to-config.cdp", "asset"},
        {"asset/sub/mesh.im", "asset"},     {"asset-link/sub/mesh.im", "asset"},
        {"asset/config.txt", "asset-link"}, {"to-config.cdp", "asset/"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.named) + " in " + c.input);
        for (const Mode mode : {Mode::kReplace, Mode::kAppend}) {
            UserFileWriter writer;
            std::string error;
            EXPECT_FALSE(writer.Open(At(c.named), mode, {At("other.gs"), At(c.input)}, error));
            EXPECT_EQ(error, "'" + At(c.named) + "' lies in '" + At(c.input) +
                                 "', a folder read to make it");
        }
    }
    EXPECT_EQ(Text("asset/config.txt"), "CONFIG");
    EXPECT_EQ(Text("asset/sub/mesh.im"), "MESH");

    for (const char* named : {"asset/new.cdp", "beside.cdp"}) {
        std::string error;
        ASSERT_TRUE(WriteUserFile(At(named), "OUTPUT", {At("asset")}, error)) << error;
        EXPECT_EQ(Text(named), "OUTPUT");
    }
}

// Inputs read only after the writer was opened (the sources a compile went on to read) are
// checked against the file opened, by whatever name they were read under, in both modes; a
// writer refused so is never finished and the input keeps its bytes. A file that is none of
// them passes, also one the append made.
TEST_F(UserFileTest, InputsReadAfterOpenAreCheckedAgainstTheFileOpened) {
    using Mode = UserFileWriter::Mode;
    Make("inc.gs", Ascii("INCLUDE"));
    fs::create_symlink("inc.gs", At("to-inc.log"));
    fs::create_hard_link(At("inc.gs"), At("hard.log"));
    fs::create_symlink("inc.gs", At("to-inc.gs"));
    const struct {
        const char* named;
        const char* input;
    } refused[] = {
        {"inc.gs", "inc.gs"},
        {"to-inc.log", "inc.gs"},
        {"hard.log", "inc.gs"},
        {"hard.log", "to-inc.gs"},
    };
    for (const auto& c : refused) {
        for (const Mode mode : {Mode::kReplace, Mode::kAppend}) {
            SCOPED_TRACE(std::string(c.named) + " from " + c.input);
            UserFileWriter writer;
            std::string error;
            ASSERT_TRUE(writer.Open(At(c.named), mode, {At("top.gs")}, error)) << error;
            EXPECT_FALSE(writer.IsNotAnInput({At("top.gs"), At(c.input)}, error));
            EXPECT_EQ(error, "'" + At(c.named) + "' and '" + At(c.input) + "' are the same file");
        }
    }
    EXPECT_EQ(Text("inc.gs"), "INCLUDE");

    for (const Mode mode : {Mode::kReplace, Mode::kAppend}) {
        UserFileWriter writer;
        std::string error;
        fs::remove(At("build.log"));
        ASSERT_TRUE(writer.Open(At("build.log"), mode, {}, error)) << error;
        EXPECT_TRUE(writer.IsNotAnInput({At("inc.gs"), At("missing.gs")}, error)) << error;
        ASSERT_TRUE(writer.Finish("LOG", error)) << error;
        EXPECT_EQ(Text("build.log"), "LOG");
    }
}

// Run as root over another user's file, as cp does, the new file keeps that file's owner,
// group and mode, also when a link leads to it; a new file is root's own.
TEST_F(UserFileTest, RootWritingAnotherUsersFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root writes over another user's file";
    constexpr uid_t kOwner = 54321;
    constexpr gid_t kGroup = 54322;
    Make("theirs.dat", Ascii("OLD"));
    ASSERT_EQ(chown(At("theirs.dat").c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(At("theirs.dat").c_str(), 0640), 0);
    fs::create_symlink("theirs.dat", At("to-theirs.dat"));
    for (const char* named : {"theirs.dat", "to-theirs.dat", "mine.dat"}) {
        std::string error;
        ASSERT_TRUE(WriteUserFile(At(named), "NEW", {}, error)) << named << ": " << error;
    }
    struct stat theirs {};
    ASSERT_EQ(stat(At("theirs.dat").c_str(), &theirs), 0);
    EXPECT_EQ(theirs.st_uid, kOwner);
    EXPECT_EQ(theirs.st_gid, kGroup);
    EXPECT_EQ(theirs.st_mode & 07777, 0640u);
    EXPECT_EQ(Text("theirs.dat"), "NEW");
    struct stat mine {};
    ASSERT_EQ(stat(At("mine.dat").c_str(), &mine), 0);
    EXPECT_EQ(mine.st_uid, 0u);
}

// Open settles the write and refuses at once; a writer that never finishes leaves the file
// as it was and nothing beside it. Append adds to a plain file in place (made when missing)
// and writes a FIFO's reader; a reader that went away before the bytes came is a failed
// write ("Broken pipe"), never the end of the process.
TEST_F(UserFileTest, TheTwoStepWriterAppendsAndLeavesAnUnfinishedFileAsItWas) {
    using Mode = UserFileWriter::Mode;
    std::string error;
    Make("kept.dat", Ascii("old"));
    {
        UserFileWriter writer;
        ASSERT_TRUE(writer.Open(At("kept.dat"), Mode::kReplace, {}, error)) << error;
    }
    EXPECT_EQ(Text("kept.dat"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1);

    Make("build.log", Ascii("first\n"));
    fs::create_symlink("build.log", At("to-log"));
    for (const char* named : {"build.log", "to-log", "new.log"}) {
        UserFileWriter writer;
        ASSERT_TRUE(writer.Open(At(named), Mode::kAppend, {}, error)) << named << ": " << error;
        ASSERT_TRUE(writer.Finish("more\n", error)) << named << ": " << error;
    }
    EXPECT_EQ(Text("build.log"), "first\nmore\nmore\n");
    EXPECT_EQ(Text("new.log"), "more\n");
    EXPECT_EQ(TypeOf("to-log"), fs::file_type::symlink);

    ASSERT_TRUE(MakeFifo("pipe"));
    UserFileWriter unread;
    EXPECT_FALSE(unread.Open(At("pipe"), Mode::kAppend, {}, error));
    EXPECT_EQ(error,
              "cannot write " + At("pipe") + ": it is a FIFO that no process has open for reading");
    fs::create_directories(At("folder"));
    UserFileWriter folder;
    EXPECT_FALSE(folder.Open(At("folder"), Mode::kAppend, {}, error));
    EXPECT_EQ(error, "cannot write " + At("folder") + ": it is a folder");

    const int reader = open(At("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    UserFileWriter gone;
    ASSERT_TRUE(gone.Open(At("pipe"), Mode::kAppend, {}, error)) << error;
    close(reader);
    EXPECT_FALSE(gone.Finish("lost", error));
    EXPECT_EQ(error, "cannot write " + At("pipe") + ": " + std::strerror(EPIPE));
}

} // namespace
