// The asset database's own files against the writer of files a user names: an installation's
// UserData made in a temporary folder, its store, the daemon's files beside it and the
// folders "local", "trash" and "installing", each reached by its plain path, through a link,
// a dangling link, a linked folder above it or a second name (a hard link), in both modes
// of the writer, is refused with the one refusal and keeps its bytes; "editing", the rest of
// UserData and everything outside are written as before. A command that writes below a
// folder is refused a folder that lies in or holds one of the database's own.
#include "foundation/files/database_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/files/user_file.h"
#include "stream_test_support.h"

namespace fs = std::filesystem;

namespace {

class DatabaseFilesTest : public TempFilesTest {
  protected:
    void SetUp() override {
        TempFilesTest::SetUp();
        for (const char* folder : {"UserData/local/shed", "UserData/trash/barn.removed",
                                   "UserData/installing/1_2", "UserData/editing/shed", "mine"})
            fs::create_directories(At(folder));
        for (const char* file :
             {"UserData/kavtable.db", "UserData/kavtable.db-wal", "UserData/kavdaemon.log",
              "UserData/local/shed/config.txt", "UserData/trash/barn.removed/config.txt",
              "UserData/installing/1_2/config.txt", "UserData/editing/shed/config.txt"})
            Make(file, Ascii("KEPT"));
        SetAssetDatabaseFolder(At("UserData"));
    }
    void TearDown() override { SetAssetDatabaseFolder({}); }

    std::string Text(const std::string& name) {
        const Bytes bytes = Load(At(name));
        return std::string(bytes.begin(), bytes.end());
    }
    // The refusal, written out here in full.
    std::string Refused(const std::string& subject) {
        return subject + " a file the asset database in " + At("UserData") +
               " keeps for itself: nothing was written";
    }
};

TEST_F(DatabaseFilesTest, TheDatabasesOwnFilesAreRefusedByEveryPath) {
    fs::create_symlink(At("UserData/local/shed/config.txt"), At("mine/to-config.cdp"));
    fs::create_symlink(At("UserData/kavtable.db"), At("mine/to-store.dat"));
    fs::create_symlink(At("UserData/local/shed/made.cdp"), At("mine/dangling.cdp"));
    fs::create_symlink(At("UserData/trash"), At("mine/trash-link"));
    fs::create_symlink(At("UserData"), At("user-data-link"));
    fs::create_hard_link(At("UserData/kavtable.db"), At("mine/store-copy.dat"));
    fs::create_hard_link(At("UserData/kavdaemon.log"), At("mine/log-copy.txt"));
    fs::create_hard_link(At("UserData/trash/barn.removed/config.txt"), At("mine/barn.txt"));
    struct Case {
        const char* named;
        std::string subject; // how the refusal begins
        const char* kept;    // the database's file that keeps its bytes (null: none made)
    };
    const Case cases[] = {
        {"UserData/kavtable.db", At("UserData/kavtable.db") + " is", "UserData/kavtable.db"},
        {"UserData/kavtable.db-wal", At("UserData/kavtable.db-wal") + " is",
         "UserData/kavtable.db-wal"},
        {"UserData/kavtable.db-shm", At("UserData/kavtable.db-shm") + " is", nullptr},
        {"UserData/kavdaemon.log", At("UserData/kavdaemon.log") + " is", "UserData/kavdaemon.log"},
        {"UserData/local/shed/config.txt", At("UserData/local/shed/config.txt") + " is",
         "UserData/local/shed/config.txt"},
        {"UserData/local/shed/new.gsl", At("UserData/local/shed/new.gsl") + " is", nullptr},
        {"UserData/trash/barn.removed/config.txt",
         At("UserData/trash/barn.removed/config.txt") + " is",
         "UserData/trash/barn.removed/config.txt"},
        {"UserData/installing/1_2/config.txt", At("UserData/installing/1_2/config.txt") + " is",
         "UserData/installing/1_2/config.txt"},
        {"mine/to-config.cdp",
         At("mine/to-config.cdp") + " leads to " + At("UserData/local/shed/config.txt") + ",",
         "UserData/local/shed/config.txt"},
        {"mine/to-store.dat",
         At("mine/to-store.dat") + " leads to " + At("UserData/kavtable.db") + ",",
         "UserData/kavtable.db"},
        {"mine/dangling.cdp",
         At("mine/dangling.cdp") + " leads to " + At("UserData/local/shed/made.cdp") + ",",
         nullptr},
        {"mine/trash-link/barn.removed/config.txt",
         At("mine/trash-link/barn.removed/config.txt") + " leads to " +
             At("UserData/trash/barn.removed/config.txt") + ",",
         "UserData/trash/barn.removed/config.txt"},
        {"user-data-link/kavtable.db",
         At("user-data-link/kavtable.db") + " leads to " + At("UserData/kavtable.db") + ",",
         "UserData/kavtable.db"},
        {"mine/store-copy.dat",
         At("mine/store-copy.dat") + " is another name of " + At("UserData/kavtable.db") + ",",
         "UserData/kavtable.db"},
        {"mine/log-copy.txt",
         At("mine/log-copy.txt") + " is another name of " + At("UserData/kavdaemon.log") + ",",
         "UserData/kavdaemon.log"},
        {"mine/barn.txt",
         At("mine/barn.txt") + " is another name of " +
             At("UserData/trash/barn.removed/config.txt") + ",",
         "UserData/trash/barn.removed/config.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string error;
        EXPECT_FALSE(WriteUserFile(At(c.named), "OUTPUT", {}, error));
        EXPECT_EQ(error, Refused(c.subject));
        for (const auto mode : {UserFileWriter::Mode::kReplace, UserFileWriter::Mode::kAppend}) {
            UserFileWriter writer;
            error.clear();
            EXPECT_FALSE(writer.Open(At(c.named), mode, {}, error));
            EXPECT_EQ(error, Refused(c.subject));
        }
        if (c.kept) {
            EXPECT_EQ(Text(c.kept), "KEPT");
        }
    }
    EXPECT_FALSE(fs::exists(At("UserData/kavtable.db-shm")));
    EXPECT_FALSE(fs::exists(At("UserData/local/shed/new.gsl")));
    EXPECT_FALSE(fs::exists(At("UserData/local/shed/made.cdp")));
    EXPECT_TRUE(fs::is_symlink(At("mine/to-config.cdp")));
}

// Another installation's UserData, known by its store beside the daemon's lock, keeps its own
// files as the running database does, whether a database runs or not: by the plain path, a
// link, a linked folder above, a dangling link and a second name beside them, each refused
// naming that database. Its edit copies and its other files are written as before, and so
// is a store in a folder without the daemon's lock.
TEST_F(DatabaseFilesTest, AnotherInstallationsOwnFilesAreRefusedAsTheRunningOnesAre) {
    for (const char* folder :
         {"other/UserData/local/barn", "other/UserData/trash/mill.removed",
          "other/UserData/installing/3_4", "other/UserData/editing/barn", "loose"})
        fs::create_directories(At(folder));
    for (const char* file :
         {"other/UserData/kavtable.db", "other/UserData/kavdaemon.lock",
          "other/UserData/local/barn/config.txt", "other/UserData/trash/mill.removed/config.txt",
          "other/UserData/installing/3_4/config.txt", "other/UserData/editing/barn/config.txt",
          "loose/kavtable.db"})
        Make(file, Ascii("KEPT"));
    fs::create_symlink(At("other/UserData/kavtable.db"), At("mine/to-other-store.dat"));
    fs::create_symlink(At("other/UserData/local/barn/made.cdp"), At("mine/dangling-barn.cdp"));
    fs::create_symlink(At("other"), At("other-link"));
    fs::create_hard_link(At("other/UserData/kavtable.db"), At("other/UserData/store-copy.dat"));
    const std::string other = At("other/UserData");
    const auto refused = [&](const std::string& subject) {
        return subject + " a file the asset database in " + other +
               " keeps for itself: nothing was written";
    };
    const auto is = [&](const std::string& named) { return refused(At(named) + " is"); };
    const struct {
        const char* named;
        std::string error; // empty: written
    } cases[] = {
        {"other/UserData/kavtable.db", is("other/UserData/kavtable.db")},
        {"other/UserData/kavtable.db-wal", is("other/UserData/kavtable.db-wal")},
        {"other/UserData/kavdaemon.lock", is("other/UserData/kavdaemon.lock")},
        {"other/UserData/local/barn/config.txt", is("other/UserData/local/barn/config.txt")},
        {"other/UserData/trash/mill.removed/config.txt",
         is("other/UserData/trash/mill.removed/config.txt")},
        {"other/UserData/installing/3_4/config.txt",
         is("other/UserData/installing/3_4/config.txt")},
        {"mine/to-other-store.dat", refused(At("mine/to-other-store.dat") + " leads to " +
                                            At("other/UserData/kavtable.db") + ",")},
        {"mine/dangling-barn.cdp", refused(At("mine/dangling-barn.cdp") + " leads to " +
                                           At("other/UserData/local/barn/made.cdp") + ",")},
        {"other-link/UserData/local/barn/config.txt",
         refused(At("other-link/UserData/local/barn/config.txt") + " leads to " +
                 At("other/UserData/local/barn/config.txt") + ",")},
        {"other/UserData/store-copy.dat",
         refused(At("other/UserData/store-copy.dat") + " is another name of " +
                 At("other/UserData/kavtable.db") + ",")},
        {"other/UserData/editing/barn/config.txt", ""},
        {"other/UserData/notes.txt", ""},
        {"loose/kavtable.db", ""},
    };
    for (const bool running : {true, false}) {
        if (!running) SetAssetDatabaseFolder({});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.named) + (running ? "" : ", no database running"));
            std::string error;
            EXPECT_EQ(WriteUserFile(At(c.named), "OUTPUT", {}, error), c.error.empty());
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_EQ(Text("other/UserData/kavtable.db"), "KEPT");
    EXPECT_EQ(Text("other/UserData/local/barn/config.txt"), "KEPT");
    EXPECT_FALSE(fs::exists(At("other/UserData/kavtable.db-wal")));
    EXPECT_FALSE(fs::exists(At("other/UserData/local/barn/made.cdp")));
    EXPECT_EQ(Text("loose/kavtable.db"), "OUTPUT");

    // A command writing below a folder: refused another installation's own folders too.
    const auto folderRefused = [&](const std::string& folder, const std::string& relation,
                                   const std::string& own) {
        return At(folder) + relation + At(own) + ", a folder the asset database in " + other +
               " keeps for itself: nothing was written";
    };
    const struct {
        const char* folder;
        std::string error; // empty: apart
    } folders[] = {
        {"other/UserData/local/barn",
         folderRefused("other/UserData/local/barn", " lies in ", "other/UserData/local")},
        {"other-link/UserData/trash",
         folderRefused("other-link/UserData/trash", " lies in ", "other/UserData/trash")},
        {"other/UserData", folderRefused("other/UserData", " holds ", "other/UserData/local")},
        {"other/UserData/editing/barn", ""},
    };
    for (const auto& c : folders) {
        std::string error;
        EXPECT_EQ(IsApartFromTheDatabase(At(c.folder), error), c.error.empty()) << c.folder;
        EXPECT_EQ(error, c.error) << c.folder;
    }
}

// An edit copy is where assets are made: its files, new or old, are the user's to write, as
// are the files of UserData that are not the database's and every file outside it. So is
// everything once no database is set.
TEST_F(DatabaseFilesTest, EditCopiesAndTheRestAreWrittenAsBefore) {
    fs::create_symlink(At("UserData/editing/shed/config.txt"), At("mine/to-edit.txt"));
    const char* const written[] = {"UserData/editing/shed/config.txt",
                                   "UserData/editing/shed/lamp.gsl", "mine/to-edit.txt",
                                   "UserData/notes.txt", "mine/out.cdp"};
    for (const char* named : written) {
        std::string error;
        EXPECT_TRUE(WriteUserFile(At(named), "OUTPUT", {}, error)) << named << ": " << error;
        EXPECT_EQ(Text(named), "OUTPUT") << named;
    }
    SetAssetDatabaseFolder({});
    std::string error;
    ASSERT_TRUE(WriteUserFile(At("UserData/kavtable.db"), "OUTPUT", {}, error)) << error;
    EXPECT_EQ(Text("UserData/kavtable.db"), "OUTPUT");
}

// A folder a command writes below is refused when it lies in one of the database's own
// folders (by its path or a link) or holds one (UserData, the installation); an edit copy,
// "editing" itself and a folder beside UserData are not.
TEST_F(DatabaseFilesTest, AFolderWrittenBelowIsApartFromTheDatabasesOwn) {
    fs::create_symlink(At("UserData/local/shed"), At("mine/shed-link"));
    const auto tail = [&](const std::string& subject) {
        return subject + " a folder the asset database in " + At("UserData") +
               " keeps for itself: nothing was written";
    };
    const struct {
        const char* folder;
        std::string error; // empty: apart
    } cases[] = {
        {"UserData/local/shed",
         tail(At("UserData/local/shed") + " lies in " + At("UserData/local") + ",")},
        {"UserData/local", tail(At("UserData/local") + " lies in " + At("UserData/local") + ",")},
        {"mine/shed-link", tail(At("mine/shed-link") + " lies in " + At("UserData/local") + ",")},
        {"UserData/trash/barn.removed",
         tail(At("UserData/trash/barn.removed") + " lies in " + At("UserData/trash") + ",")},
        {"UserData", tail(At("UserData") + " holds " + At("UserData/local") + ",")},
        {"", tail(At("") + " holds " + At("UserData/local") + ",")},
        {"UserData/editing/shed", ""},
        {"UserData/editing", ""},
        {"mine", ""},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(IsApartFromTheDatabase(At(c.folder), error), c.error.empty()) << c.folder;
        EXPECT_EQ(error, c.error) << c.folder;
    }
}

} // namespace
