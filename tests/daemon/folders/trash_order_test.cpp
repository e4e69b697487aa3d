// The trash's order when steps are owed: a copy a failed step still owes joins the trash as
// older than the copies changes kept after it, so it never displaces them; the older copies a
// move into the trash cannot give up are owed and told like every other step, the way out
// naming the folder that stops the move; the trim leaves a family a step still needs alone;
// and what the start cannot adopt is kept under a name of its own that no trim or repair
// gives up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

using daemon_test::FailingRenames;
using daemon_test::InstallAgain;
using daemon_test::kWagon;
using daemon_test::LeaveSteps;
using daemon_test::Names;
using daemon_test::RestartAndRepair;
using daemon_test::StartLog;
using daemon_test::Stored;
using daemon_test::WagonTable;

// A deletion whose move into the trash fails (the edit copy, or the installed copy set aside)
// owes it; the asset is installed again and deleted again, and that copy is kept. From then
// on the first step's folder is older than the copy kept after it: the second deletion says
// so, beside the first step's warning (whose way out would otherwise read as keeping that
// folder), and so does the log; once the step can run, the folder is given up, and the
// later copy stays.
TEST(TrashOrder, AnOwedCopyYieldsToACopyKeptAfterIt) {
    const struct {
        const char* what;
        bool edit;
        const char* failing; // the ending of the folder whose move fails
        const char* family;  // the trash's name of the copies
    } cases[] = {
        {"the edits", true, "editing/wagon", "kuid_12_1_0-edited"},
        {"the installed copy", false, "trash/wagon.removed", "kuid_12_1_0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        const std::string owed = wagon.folder.Path(WagonTable::UserData(c.failing));
        {
            const FailingRenames failing(c.failing);
            if (c.edit) {
                ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
                wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "a");
            }
            AssetWarnings warnings;
            std::string why;
            ASSERT_TRUE(wagon.table.Delete(kWagon, &why, nullptr, &warnings)) << why;
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].text.find(owed + " could not be kept in the trash"),
                      std::string::npos)
                << warnings[0].text;

            InstallAgain(wagon, "wagon_2", "b");
            if (c.edit) {
                ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
                wagon.folder.WriteFile(WagonTable::UserData("editing/wagon_2/notes.txt"), "b");
            }
            warnings.clear();
            ASSERT_TRUE(wagon.table.Delete(kWagon, &why, nullptr, &warnings)) << why;
            EXPECT_EQ(wagon.Notes(std::string("trash/") + c.family), "b");
            ASSERT_EQ(warnings.size(), 2u);
            EXPECT_EQ(warnings[1], (AssetWarning{kWagon, "delete of <kuid:12:1>: " + owed +
                                                             " is older than the copy delete of "
                                                             "<kuid:12:1> keeps as trash/" +
                                                             c.family +
                                                             ": once its step can run it is given "
                                                             "up, and the trash keeps the newer "
                                                             "copy"}));
        }
        RestartAndRepair(wagon);
        EXPECT_EQ(wagon.Notes(std::string("trash/") + c.family), "b");
        EXPECT_FALSE(wagon.Exists(c.failing));
        EXPECT_TRUE(Stored(wagon).changes.empty());
        const std::string log = StartLog(wagon);
        EXPECT_NE(log.find(std::string(c.failing) +
                           " is older than the copy delete of <kuid:12:1> keeps as trash/" +
                           c.family + ": once its step can run it is given up"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(owed + " given up"), std::string::npos) << log;
    }
}

// A move into the trash gives the family's older copies up. One it cannot give up is owed,
// told on the change with the way out for that copy, and given up by a later change once it
// can be; a trim meanwhile leaves the family alone. When the copy under the plain name cannot
// be given up, the move itself is owed too, and says so: the way out is that copy's, not the
// folder moved's.
TEST(TrashOrder, AnOlderCopyThatCannotBeGivenUpIsOwedAndNamed) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");
    wagon.MakeCopy("trash/kuid_12_1_0.2", "oldest", "<kuid:12:1>");
    const std::string oldest = wagon.folder.Path(WagonTable::UserData("trash/kuid_12_1_0.2"));
    {
        const FailingRenames failing("trash/kuid_12_1_0.2");
        AssetWarnings warnings;
        std::string why;
        ASSERT_TRUE(wagon.table.Delete(kWagon, &why, nullptr, &warnings)) << why;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kuid, kWagon);
        EXPECT_EQ(warnings[0].text, "delete of <kuid:12:1>: " + oldest +
                                        " could not be removed: Permission denied. The database "
                                        "keeps this step and tries it again at every change and "
                                        "start; run chmod -R u+rwx '" +
                                        oldest + "', and the step finishes.");
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
        EXPECT_EQ(wagon.table.TidyTrash().removed, 0);
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0.2"), "oldest");
    }
    InstallAgain(wagon, "wagon", "two");
    EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
    EXPECT_TRUE(Stored(wagon).changes.empty());

    const std::string plain = wagon.folder.Path(WagonTable::UserData("trash/kuid_12_1_0"));
    const FailingRenames failing("trash/kuid_12_1_0", EPERM);
    AssetWarnings warnings;
    std::string why;
    ASSERT_TRUE(wagon.table.Delete(kWagon, &why, nullptr, &warnings)) << why;
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].text.find(plain + " could not be removed: Operation not permitted"),
              std::string::npos)
        << warnings[0].text;
    EXPECT_NE(warnings[0].text.find("run chattr -R -i '" + plain + "' as root"), std::string::npos)
        << warnings[0].text;
    EXPECT_NE(warnings[1].text.find("wagon.removed could not be kept in the trash: " + plain +
                                    ", an older copy it displaces, could not be given up (see "
                                    "that step's warning). The database keeps this step"),
              std::string::npos)
        << warnings[1].text;
    EXPECT_EQ(wagon.Notes("trash/wagon.removed"), "two");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
}

// A copy in the trash that an earlier change still owes a step for (the removal an earlier
// deletion could not finish, which still fails) is that step's: a deletion's move into the trash
// leaves it as it is and waits, saying so, and once that step has given the copy up, the move takes
// the plain name.
TEST(TrashOrder, ACopyAnotherStepOwesIsLeftToThatStep) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");
    LeaveSteps(
        wagon,
        {0, "delete of <kuid:12:1>", {{FolderStepAction::kGiveUp, "trash/kuid_12_1_0", "", ""}}});
    AssetTable table(wagon.folder.Path("inst"));
    std::string why;
    ASSERT_TRUE(table.Open(why)) << why;
    const std::string plain = wagon.folder.Path(WagonTable::UserData("trash/kuid_12_1_0"));
    {
        const FailingRenames failing("trash/kuid_12_1_0", EPERM);
        AssetWarnings warnings;
        ASSERT_TRUE(table.Delete(kWagon, &why, nullptr, &warnings)) << why;
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_NE(warnings[0].text.find(plain + " could not be removed: Operation not permitted"),
                  std::string::npos)
            << warnings[0].text;
        EXPECT_NE(warnings[1].text.find("wagon.removed could not be kept in the trash: " + plain +
                                        " is in the way: an earlier change still owes a step for "
                                        "it, which fails (see its warning). The database keeps "
                                        "this step and tries it again at every change and start; "
                                        "do what that warning says, and the step finishes."),
                  std::string::npos)
            << warnings[1].text;
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "older");
        EXPECT_EQ(wagon.Notes("trash/wagon.removed"), "one");
    }
    RestartAndRepair(wagon);
    EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// A step still owed needs a copy of a family (a repair's put-back, refused by a folder in
// its way, and kept because the record could not be put back): the trim leaves that family
// as it is, so once the folder in the way is moved aside, as the way out says, the step
// puts the copy back.
TEST(TrashOrder, TheTrimLeavesAFamilyAStepStillNeeds) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "newer", "<kuid:12:1>");
    wagon.MakeCopy("trash/kuid_12_1_0.2", "the copy", "<kuid:12:1>");
    LeaveSteps(wagon, {0,
                       "repair of <kuid:12:1>",
                       {{FolderStepAction::kRename, "trash/kuid_12_1_0.2", "local/wagon", ""}}});
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    const std::vector<std::string> said = table.FinishSavedChanges();
    ASSERT_EQ(said.size(), 1u);
    const std::string local = wagon.folder.Path(WagonTable::UserData("local/wagon"));
    EXPECT_NE(said[0].find("move " + local + " aside, out of UserData, and the step finishes"),
              std::string::npos)
        << said[0];
    EXPECT_EQ(table.TidyTrash().removed, 0);
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0.2"), "the copy");

    wagon.Rename("local/wagon", "../wagon.aside");
    RestartAndRepair(wagon);
    EXPECT_EQ(wagon.Notes("local/wagon"), "the copy");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// What the start cannot adopt (an edit copy whose config has lost its kuid line, as in the
// middle of an edit, beside a store put back from before that edit) goes to the trash under a
// name of its own: the asset's kept edits and it both outlive every repair and trim.
TEST(TrashOrder, WhatTheStartCannotAdoptOutlivesEveryTrim) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0-edited", "kept edits", "<kuid:12:1>");
    wagon.MakeCopy("editing/wagon", "latest edits", "-");
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/config.txt"), "kind \"scenery\"\n");
    for (int start = 0; start < 2; ++start)
        RestartAndRepair(wagon);
    EXPECT_EQ(Names(wagon, "trash"),
              (std::vector<std::string>{"kuid_12_1_0-edited", "wagon-edited.unadopted"}));
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited"), "kept edits");
    EXPECT_EQ(wagon.Notes("trash/wagon-edited.unadopted"), "latest edits");
}

} // namespace
