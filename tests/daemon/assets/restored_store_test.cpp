// A store put back from a backup: an installed asset whose folder is missing takes the
// folder of its KUID that was installed last (open for editing as an edit copy of that
// folder's name says), the older copy in the trash staying; the other records such a store
// gets wrong are named in the start log, and a change of such an asset says what
// repairdatabase mends until it has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

using daemon_test::kWagon;
using daemon_test::Names;
using daemon_test::RestartAndRepair;
using daemon_test::StartLog;
using daemon_test::Stored;
using daemon_test::WagonTable;

// The folder's time of change, set to seconds after the epoch.
void SetChangeTime(const WagonTable& wagon, const std::string& relative, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, wagon.folder.Path(WagonTable::UserData(relative)).c_str(), times, 0),
        0);
}

// The store says the wagon is installed in "local/wagon", with keywords the database was
// given; since the backup it was installed again twice, the first copy now in the trash: the
// record takes the folder installed last, whose config it follows (the keywords by the one
// rule: its config gives those the wagon's gave, so those given stay), and the other is kept
// under a name of its own.
TEST(RestoredStore, ARecordWhoseFolderIsMissingTakesTheFolderInstalledLast) {
    WagonTable wagon("category-keyword \"coal\"");
    ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "brick;box"));
    wagon.Rename("local/wagon", "trash/kuid_12_1_0");
    for (const char* name : {"wagon_a", "wagon_b"}) {
        wagon.MakeCopy(std::string("local/") + name, name, "-");
        wagon.folder.WriteFile(WagonTable::UserData(std::string("local/") + name + "/config.txt"),
                               std::string("kuid <kuid:12:1>\nusername \"") + name +
                                   "\"\ncategory-keyword \"coal\"\n");
    }
    SetChangeTime(wagon, "local/wagon_a", 1000);
    SetChangeTime(wagon, "local/wagon_b", 2000);

    RestartAndRepair(wagon);
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    const std::optional<AssetRecord> record = table.Find(kWagon);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->folder, "wagon_b");
    EXPECT_EQ(record->name, "wagon_b");
    EXPECT_EQ(record->keywords, "brick;box");
    EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon_b"});
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
    EXPECT_EQ(wagon.Notes("trash/wagon_a.unadopted"), "wagon_a");
    const std::string log = StartLog(wagon);
    EXPECT_NE(log.find(wagon.folder.Path(WagonTable::UserData("local/wagon_b")) +
                       " named by no asset holds <kuid:12:1> \"wagon_b\", whose folder " +
                       wagon.folder.Path(WagonTable::UserData("local/wagon")) +
                       " is missing: the asset takes it, the copy installed last; the asset now "
                       "has that copy's name\n"),
              std::string::npos)
        << log;
}

// The record that takes a folder is open for editing exactly when an edit copy lies under
// that folder's name, whatever the store said: its flag is set or cleared to match, in the
// store too.
TEST(RestoredStore, ARecordTakingAFolderIsOpenForEditingOnlyWithAnEditCopyOfItsName) {
    const struct {
        const char* what;
        bool openBefore;
        bool editCopy; // an edit copy under the name of the folder taken
    } cases[] = {
        {"open for editing, no edit copy of the folder taken", true, false},
        {"not open for editing, an edit copy of the folder taken", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.openBefore) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        }
        wagon.Rename("local/wagon", "local/wagon_b");
        if (c.editCopy) wagon.MakeCopy("editing/wagon_b", "edited", "<kuid:12:1>");

        AssetTable table(wagon.folder.Path("inst"));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        table.RecoverLocalFolders();
        const std::optional<AssetRecord> record = table.Find(kWagon);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->folder, "wagon_b");
        EXPECT_EQ(record->editing, c.editCopy);
        EXPECT_EQ((record->flags[1] & kFlagOpenForEdit) != 0, c.editCopy);
        EXPECT_EQ((Stored(wagon).records.front().flags[1] & kFlagOpenForEdit) != 0, c.editCopy);
    }
}

// Each case leaves a record the store got wrong: the start names it in its log, each change
// that needs the missing folder says it is missing and that repairdatabase mends it (an edit
// of an asset open for editing as much as one that copies the installed folder), and the
// repair does.
TEST(RestoredStore, WhatTheStoreGetsWrongIsNamedAndRefusedUntilRepaired) {
    const struct {
        const char* what;
        bool openForEdit;
        const char* moved;   // the folder the record names, moved away
        const char* movedTo; // where it lies now
        const char* logged;
        const char* noted;                // how the log names a copy in the trash, when one
        const char* notedCopy;            // and which
        std::vector<std::string> refused; // the changes that say so
    } cases[] = {
        {"no edit copy",
         true,
         "editing/wagon",
         "../edits",
         " is open for editing, but its edit copy ",
         "",
         "",
         {"edit", "commit", "revert"}},
        {"the folder set aside in the trash",
         false,
         "local/wagon",
         "trash/wagon.removed",
         " is installed, but its folder ",
         "a copy",
         "trash/wagon.removed",
         {"edit", "delete"}},
        // The newest of the asset's copies (an older one lies beside it) is named.
        {"the folder among the asset's copies",
         false,
         "local/wagon",
         "trash/kuid_12_1_0.3",
         " is installed, but its folder ",
         "an earlier copy",
         "trash/kuid_12_1_0.3",
         {"edit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.openForEdit) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        }
        wagon.Rename(c.moved, c.movedTo);
        wagon.MakeCopy("trash/kuid_12_1_0.2", "older", "<kuid:12:1>");
        const std::string missing = wagon.folder.Path(WagonTable::UserData(c.moved));
        AssetTable table(wagon.folder.Path("inst"));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        table.NoteUnmendedRecords();
        const std::string note =
            *c.noted ? " (" + std::string(c.noted) + " lies in " +
                           wagon.folder.Path(WagonTable::UserData(c.notedCopy)) + ")"
                     : std::string();
        EXPECT_NE(StartLog(wagon).find("<kuid:12:1> \"\"" + std::string(c.logged) + missing +
                                       " is missing" + note),
                  std::string::npos)
            << StartLog(wagon);
        for (const std::string& change : c.refused) {
            SCOPED_TRACE(change);
            std::string why;
            const bool changed = change == "edit"     ? table.OpenForEdit(kWagon, &why)
                                 : change == "commit" ? table.Commit(kWagon, &why)
                                 : change == "revert" ? table.Revert(kWagon, &why)
                                                      : table.Delete(kWagon, &why);
            EXPECT_FALSE(changed);
            EXPECT_EQ(why, "The asset's folder " + missing +
                               " is missing: repairdatabase mends the asset.");
        }
        for (const AssetTable::Repair& repair : table.RepairFolders())
            EXPECT_FALSE(repair.failed) << repair.text;
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    }
}

// A store put back from before the asset's config changed its name: the repair names the
// difference; the record keeps what the store held.
TEST(RestoredStore, ANameTheConfigHasChangedIsNamed) {
    WagonTable wagon;
    wagon.folder.WriteFile(WagonTable::UserData("local/wagon/config.txt"),
                           "kuid <kuid:12:1>\nusername \"Renamed\"\n");
    RestartAndRepair(wagon);
    EXPECT_NE(StartLog(wagon).find("<kuid:12:1> \"\": the config of its folder " +
                                   wagon.folder.Path(WagonTable::UserData("local/wagon")) +
                                   " names it \"Renamed\""),
              std::string::npos)
        << StartLog(wagon);
}

} // namespace
