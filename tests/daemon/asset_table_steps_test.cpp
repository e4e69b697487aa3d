// The folder steps a change saves with its record, and what a start decides from them: a
// saved change is finished as it would have been (the folder it gave up is given up, never
// kept in the trash ahead of the copies kept there), the steps are cleared once run, a row
// that would point a move outside UserData stops the start, and while the store holds steps
// it cannot clear no change moves a folder. Also what the table keeps of its own beside a
// config: keywords the database was given survive a commit that did not change the config's
// own, a folder that names an asset the table does not know is adopted at start, and a repair
// whose save fails moves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "daemon/table_store.h"
#include "store_lock.h"
#include "wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::kWagon;
using daemon_test::NoBusyWait;
using daemon_test::StoreLock;
using daemon_test::WagonTable;

std::string StorePath(const WagonTable& wagon) {
    return wagon.folder.Path(WagonTable::UserData(kTableStoreName));
}

// The store as a connection of its own reads it.
TableContents Stored(const WagonTable& wagon) {
    TableStore store;
    TableContents contents;
    std::string error;
    EXPECT_TRUE(store.Open(StorePath(wagon), error)) << error;
    EXPECT_TRUE(store.Read(contents, error)) << error;
    return contents;
}

// Writes the change into the store through a connection of its own, which reads the store
// whole first, as the daemon does.
void WriteToStore(const WagonTable& wagon, const TableChange& change) {
    TableStore store;
    TableContents contents;
    std::string error;
    ASSERT_TRUE(store.Open(StorePath(wagon), error)) << error;
    ASSERT_TRUE(store.Read(contents, error)) << error;
    ASSERT_TRUE(store.Write(change, error)) << error;
}

// Writes the steps into the store, as a change saved just before a kill left them.
void LeaveSteps(const WagonTable& wagon, const FolderSteps& steps) {
    TableChange change;
    change.steps = &steps;
    WriteToStore(wagon, change);
}

// The names in the folder of UserData, sorted.
std::vector<std::string> Names(const WagonTable& wagon, const std::string& place) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(wagon.folder.Path(WagonTable::UserData(place))))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A start of the daemon on the same installation, its start-up repair done, then a repair
// and its trimming of the trash, as `repairdatabase` runs them.
void RestartAndRepair(const WagonTable& wagon) {
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    table.FinishSavedChanges();
    table.RecoverLocalFolders();
    table.RecoverEditingFolders();
    table.RecoverTrashFolders();
    EXPECT_TRUE(table.RepairFolders().empty());
    table.TidyTrash();
}

// Each case leaves what a kill right after a change's save leaves: the folder the change set
// aside (holding "gone"), the step saved with the change, and the copies an earlier deletion
// kept in the trash under the wagon's names. The next start finishes the change, and the
// trash's copies stay, after a repair's trimming too; the steps are cleared.
TEST(AssetTableSteps, AChangeSavedBeforeAKillIsFinishedAtTheNextStart) {
    const struct {
        const char* what;
        bool editing; // the record says the wagon is open for editing
        FolderStep step;
        const char* placed; // where the folder must be afterwards; nullptr: given up
    } cases[] = {
        {"a commit", false, {FolderStepAction::kGiveUp, "local/wagon.replaced", "", ""}, nullptr},
        {"a revert",
         false,
         {FolderStepAction::kGiveUp, "editing/wagon.reverting", "", ""},
         nullptr},
        {"an edit",
         true,
         {FolderStepAction::kRename, "editing/wagon.moving", "editing/wagon", ""},
         "editing/wagon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.editing) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
            wagon.Remove("editing/wagon");
        }
        wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");
        wagon.MakeCopy("trash/kuid_12_1_0-edited", "older edits", "<kuid:12:1>");
        wagon.MakeCopy(c.step.source, "gone", "<kuid:12:1>");
        LeaveSteps(wagon, {std::string(c.what) + " of <kuid:12:1>", {c.step}});

        RestartAndRepair(wagon);
        EXPECT_EQ(Names(wagon, "trash"),
                  (std::vector<std::string>{"kuid_12_1_0", "kuid_12_1_0-edited"}));
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "older");
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited"), "older edits");
        EXPECT_FALSE(wagon.Exists(c.step.source));
        if (c.placed) {
            EXPECT_EQ(wagon.Notes(c.placed), "gone");
        }
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
        EXPECT_TRUE(Stored(wagon).steps.empty());
    }
}

// A change writes its steps with its record and clears them once run, so a store read
// between changes holds none; a row whose path leaves UserData, or whose action is unknown,
// stops the start as a damaged store does, and nothing moves.
TEST(AssetTableSteps, StepsAreClearedOnceRunAndADamagedOneStopsTheStart) {
    {
        WagonTable wagon;
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        ASSERT_TRUE(wagon.table.Commit(kWagon));
        EXPECT_TRUE(Stored(wagon).steps.empty());
        EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon"});
    }
    const FolderStep damaged[] = {
        {FolderStepAction::kGiveUp, "local/../../outside", "", ""},
        {FolderStepAction::kRename, "editing/wagon", "/tmp/elsewhere", ""},
        {FolderStepAction::kToTrash, "trash/x", "a/b", ""},
        {static_cast<FolderStepAction>(9), "local/wagon", "", ""},
    };
    for (const FolderStep& step : damaged) {
        SCOPED_TRACE(step.source + " " + step.target);
        WagonTable wagon;
        TableChange change;
        change.clearSteps = true;
        const FolderSteps steps{"damage", {step}};
        change.steps = &steps;
        WriteToStore(wagon, change);

        AssetTable restarted(wagon.folder.Path("inst"));
        std::string error;
        EXPECT_FALSE(restarted.Open(error));
        EXPECT_NE(error.find("a row of its folder steps does not decode"), std::string::npos)
            << error;
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    }
}

// While the store holds steps that cannot be cleared (another program holds it), no change
// moves a folder: a step left there would take the folder the change sets aside under the
// same name. Once the store is free, the change goes through.
TEST(AssetTableSteps, NoFolderMovesWhileStepsCannotBeCleared) {
    WagonTable wagon;
    LeaveSteps(wagon, {"commit of <kuid:12:1>",
                       {{FolderStepAction::kGiveUp, "local/wagon.replaced", "", ""}}});
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    {
        const NoBusyWait noWait;
        StoreLock lock(StorePath(wagon));
        ASSERT_TRUE(lock.Locked());
        std::string why;
        EXPECT_FALSE(table.OpenForEdit(kWagon, &why));
        EXPECT_NE(why.find("folder steps"), std::string::npos) << why;
        EXPECT_EQ(Names(wagon, "editing"), std::vector<std::string>{});
    }
    EXPECT_TRUE(table.OpenForEdit(kWagon, &error)) << error;
    EXPECT_EQ(wagon.Notes("editing/wagon"), "one");
    EXPECT_TRUE(Stored(wagon).steps.empty());
}

// Keywords the database was given (importkeywords) are the record's own: a commit keeps them
// when the edit left the config's category-keyword as the installed copy had it, and takes
// the config's when the edit changed it.
TEST(AssetTableKeywords, ACommitKeepsImportedKeywordsUnlessTheEditChangedTheConfigs) {
    const struct {
        const char* what;
        const char* editedTag; // the edit copy's category-keyword line; empty: as installed
        const char* keywords;
    } cases[] = {
        {"untouched", "", "brick;box"},
        {"changed", "category-keyword \"wood\"\n", "wood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        wagon.folder.WriteFile(WagonTable::UserData("local/wagon/config.txt"),
                               "kuid <kuid:12:1>\ncategory-keyword \"coal\"\n");
        ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "brick;box"));
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        if (*c.editedTag) {
            wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/config.txt"),
                                   std::string("kuid <kuid:12:1>\n") + c.editedTag);
        }
        ASSERT_TRUE(wagon.table.Commit(kWagon));
        EXPECT_EQ(wagon.table.Find(kWagon)->keywords, c.keywords);
    }
}

// A folder in "local" or "editing" whose config names an asset no record knows (its record
// lost, or its install cut before the save) is adopted at start, as the rebuild from the
// folders takes it, never kept in the trash for lack of a record; one naming a known asset
// is not its folder, and is kept in the trash, as is a link to a folder elsewhere, which
// never becomes an asset's folder (the folder it names is left as it was).
TEST(AssetTableAdoption, AFolderNamingAnUnknownAssetIsAdopted) {
    WagonTable wagon;
    wagon.MakeCopy("local/kuid_12_9_0", "lamp", "<kuid:12:9>");
    wagon.MakeCopy("editing/kuid_12_8_0", "shed", "<kuid:12:8>");
    wagon.MakeCopy("local/kuid_12_1_0", "second", "<kuid:12:1>");
    wagon.folder.MakeFolder("elsewhere");
    wagon.folder.WriteFile("elsewhere/config.txt", "kuid <kuid:12:7>\n");
    fs::create_directory_symlink(wagon.folder.Path("elsewhere"),
                                 wagon.folder.Path(WagonTable::UserData("local/linked")));

    RestartAndRepair(wagon);
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    const std::optional<AssetRecord> lamp = table.Find(KUID(12, 9, 0));
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->location, "local");
    EXPECT_EQ(lamp->folder, "kuid_12_9_0");
    const std::optional<AssetRecord> shed = table.Find(KUID(12, 8, 0));
    ASSERT_TRUE(shed);
    EXPECT_TRUE(shed->editing);
    EXPECT_EQ(shed->location, "");
    EXPECT_EQ(wagon.Notes("local/kuid_12_9_0"), "lamp");
    EXPECT_EQ(wagon.Notes("editing/kuid_12_8_0"), "shed");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "second");
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_FALSE(table.Find(KUID(12, 7, 0)));
    EXPECT_TRUE(fs::is_symlink(wagon.folder.Path(WagonTable::UserData("trash/linked"))));
    EXPECT_EQ(wagon.folder.ReadFile("elsewhere/config.txt"), "kuid <kuid:12:7>\n");
}

// A repair whose save fails moves nothing: the asset's folder is still missing, the copy is
// still in the trash and the record as it was, so the next repair finds the asset broken
// and brings the copy back, its record following it.
TEST(AssetTableRepair, ARepairWhoseSaveFailsMovesNothing) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "small one", "-");
    wagon.folder.WriteFile(WagonTable::UserData("trash/kuid_12_1_0/config.txt"),
                           "kuid <kuid:12:1>\nkind \"scenery\"\nusername \"Small one\"\n");
    wagon.Remove("local/wagon");
    {
        const NoBusyWait noWait;
        StoreLock lock(StorePath(wagon));
        ASSERT_TRUE(lock.Locked());
        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_TRUE(repairs[0].failed);
        EXPECT_FALSE(wagon.Exists("local/wagon"));
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "small one");
        EXPECT_EQ(wagon.table.Find(kWagon)->name, "");
    }
    const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_FALSE(repairs[0].failed) << repairs[0].text;
    EXPECT_EQ(wagon.Notes("local/wagon"), "small one");
    EXPECT_EQ(wagon.table.Find(kWagon)->name, "Small one");
    EXPECT_EQ(Stored(wagon).records.front().name, "Small one");
}

} // namespace
