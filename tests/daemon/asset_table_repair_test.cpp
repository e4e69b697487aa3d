// What the asset table does about folders a kill or an older daemon left out of place: the
// start-up repair, which deletes nothing and undoes a commit cut after its move, and the
// repair `repairdatabase` runs for records whose folders are missing, which takes back only
// a whole copy of the asset from the trash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::kWagon;
using daemon_test::WagonTable;

// A commit cut after it moved the edit copy into "local", an install over the wagon cut
// after it placed its folder, and a deletion cut after it set the asset's folder aside, all
// before their records were saved: the next start puts the edit copy and the installed
// folder back, and keeps the orphan in the trash beside the copy of its name already there,
// deleting nothing.
TEST(AssetTableStartUpRepair, CutChangesAreUndoneAndNothingIsDeleted) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
    wagon.Rename("local/wagon", "local/wagon.replaced");
    wagon.Rename("editing/wagon", "local/wagon");
    wagon.MakeCopy("local/kuid_12_1_0_2", "half", "<kuid:12:1>");
    wagon.MakeCopy("trash/kuid_12_1_0_2", "earlier", "<kuid:12:1>");

    EXPECT_EQ(wagon.table.RecoverLocalFolders().size(), 3u);
    EXPECT_TRUE(wagon.table.RecoverEditingFolders().empty());
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");
    EXPECT_FALSE(wagon.Exists("local/wagon.replaced"));
    ASSERT_TRUE(wagon.table.Find(kWagon));
    EXPECT_TRUE(wagon.table.Find(kWagon)->editing);
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0_2"), "earlier");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0_2.2"), "half");

    ASSERT_TRUE(wagon.table.Revert(kWagon));
    wagon.Rename("local/wagon", "trash/wagon.removed");
    EXPECT_EQ(wagon.table.RecoverLocalFolders().size(), 1u);
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_TRUE(wagon.table.RecoverLocalFolders().empty());
}

// What a kill inside a removal left, and folders an earlier daemon, which recorded no folder
// steps, left set aside after a change it had saved: folders named for removal are removed
// (a copy cut short, a folder given up), everywhere but under a name a record uses; the old
// folder an install over the wagon had set aside in the trash joins the wagon's copies there
// as the newest, and one whose config names no asset keeps its folder's name. Nothing else
// is touched.
TEST(AssetTableStartUpRepair, RemovalsCutShortAreFinishedAndSavedChangesJoinTheCopies) {
    WagonTable wagon;
    for (const char* part :
         {"local/wagon.replaced.deleting", "local/kuid_12_9_0.moving", "editing/wagon.moving",
          "trash/kuid_12_1_0.2.deleting", "trash/kuid_12_1_0.moved"}) {
        wagon.MakeCopy(part, "part", "<kuid:12:1>");
    }
    wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");
    wagon.MakeCopy("trash/wagon.removed", "replaced", "<kuid:12:1>");
    wagon.MakeCopy("trash/stray.removed", "stray", "-");

    EXPECT_EQ(wagon.table.RecoverLocalFolders().size(), 2u);
    EXPECT_EQ(wagon.table.RecoverEditingFolders().size(), 1u);
    EXPECT_EQ(wagon.table.RecoverTrashFolders().size(), 4u);
    const std::vector<std::string> left = {"local/wagon", "trash/kuid_12_1_0",
                                           "trash/kuid_12_1_0.2", "trash/stray"};
    for (const char* place : {"local", "editing", "trash"}) {
        for (const auto& entry :
             fs::directory_iterator(wagon.folder.Path(WagonTable::UserData(place)))) {
            const std::string name = std::string(place) + "/" + entry.path().filename().string();
            EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
        }
    }
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "older");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0.2"), "replaced");
    EXPECT_EQ(wagon.Notes("trash/stray"), "stray");
    EXPECT_TRUE(wagon.table.RecoverTrashFolders().empty());

    // The trimming keeps the newest copy, the one the change had set aside.
    wagon.table.TidyTrash();
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "replaced");
    EXPECT_FALSE(wagon.Exists("trash/kuid_12_1_0.2"));
}

// Each case leaves the installed wagon (open for editing when asked) with a folder missing
// and copies in the trash, then runs the repair twice: the second finds nothing to mend.
TEST(AssetTableRepair, OnlyAWholeCopyIsTakenBackElseTheAssetIsForgottenOrItsEditClosed) {
    const struct {
        const char* what;
        bool editing;
        const char* missing;            // the folder removed; nullptr: none
        std::vector<std::string> trash; // copies in the trash: "name", notes, kuid ("-": none)
        const char* text;               // the start of the repair's entry; nullptr: no entry
        bool known;                     // the asset is still known afterwards
        bool stillEditing;
        const char* restored; // the notes of the folder brought back
    } cases[] = {
        {"nothing missing", true, nullptr, {}, nullptr, true, true, nullptr},
        {"the newest whole copy",
         false,
         "local/wagon",
         {"kuid_12_1_0", "one", "<kuid:12:1>", "kuid_12_1_0.2", "theirs", "<kuid:99:1>"},
         "The asset's folder ",
         true,
         false,
         "one"},
        // An older daemon's move took the first free number and deleted the copies below it.
        {"a copy beyond a gap in the numbers",
         false,
         "local/wagon",
         {"kuid_12_1_0.2", "older", "<kuid:12:1>", "kuid_12_1_0.4", "one", "<kuid:12:1>"},
         "The asset's folder ",
         true,
         false,
         "one"},
        {"a copy set aside by a cut change first",
         false,
         "local/wagon",
         {"kuid_12_1_0", "older", "<kuid:12:1>", "wagon.removed", "one", "<kuid:12:1>"},
         "The asset's folder ",
         true,
         false,
         "one"},
        {"only someone else's folders",
         true,
         "local/wagon",
         {"kuid_12_1_0", "theirs", "<kuid:99:1>", "wagon", "theirs", "-"},
         "The asset's folder ",
         false,
         false,
         nullptr},
        {"the edit copy among the edits",
         true,
         "editing/wagon",
         {"kuid_12_1_0-edited", "edited", "<kuid:12:1>"},
         "The asset's folder ",
         true,
         true,
         "edited"},
        {"no copy of the edit copy",
         true,
         "editing/wagon",
         {},
         "The asset's edit copy ",
         true,
         false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.editing) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
            wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
        }
        if (c.missing) wagon.Remove(c.missing);
        for (size_t i = 0; i + 2 < c.trash.size(); i += 3)
            wagon.MakeCopy("trash/" + c.trash[i], c.trash[i + 1], c.trash[i + 2]);

        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(repairs[0].kuid, kWagon);
            EXPECT_FALSE(repairs[0].failed);
            EXPECT_EQ(repairs[0].text.rfind(c.text, 0), 0u) << repairs[0].text;
        }
        const std::optional<AssetRecord> record = wagon.table.Find(kWagon);
        ASSERT_EQ(record.has_value(), c.known);
        EXPECT_EQ(record && record->editing, c.stillEditing);
        if (c.restored) {
            EXPECT_EQ(wagon.Notes(c.missing), c.restored);
        }
        // Someone else's folders stay as they were; the edits of a forgotten asset are kept.
        for (size_t i = 0; i + 2 < c.trash.size(); i += 3) {
            if (c.trash[i + 1] != "theirs") continue;
            EXPECT_EQ(wagon.Notes("trash/" + c.trash[i]), "theirs");
        }
        if (!c.known && c.editing) {
            EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited"), "edited");
        }
        EXPECT_TRUE(wagon.table.RepairFolders().empty());
    }
}

// An earlier copy taken back from the trash is what the asset is from then on: its record
// reads the copy's config again and takes the flags an install of it gives, not those of
// the committed, faulty folder that was lost. The folder a change cut short had set aside
// is the record's own folder, whose flags stay.
TEST(AssetTableRepair, TheRecordFollowsTheCopyTakenBack) {
    const struct {
        const char* what;
        const char* copy;
        const char* text; // what the repair's entry says after the folder's name
        bool flagsKept;
    } cases[] = {
        {"an earlier copy", "kuid_12_1_0",
         " was missing: an earlier copy of the asset came back from ", false},
        {"the folder set aside", "wagon.removed", " was missing: restored from ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        ASSERT_TRUE(wagon.table.Commit(kWagon));
        const std::string local = wagon.folder.Path(WagonTable::UserData("local/wagon"));
        ASSERT_FALSE(wagon.table.RecordValidation(local, false).IsNull());
        wagon.Remove("local/wagon");
        wagon.MakeCopy(std::string("trash/") + c.copy, "earlier", "-");
        wagon.folder.WriteFile(WagonTable::UserData(std::string("trash/") + c.copy + "/config.txt"),
                               "kuid <kuid:12:1>\nkind \"scenery\"\nusername \"Earlier wagon\"\n");

        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].text.find(c.text),
                  local.size() + std::string("The asset's folder ").size())
            << repairs[0].text;
        EXPECT_EQ(wagon.Notes("local/wagon"), "earlier");
        const std::optional<AssetRecord> record = wagon.table.Find(kWagon);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name, "Earlier wagon");
        EXPECT_EQ(record->category, "SY;SCEN");
        EXPECT_TRUE(record->flags[0] & kFlagInstalled);
        EXPECT_EQ((record->flags[0] & kFlagLocallyModified) != 0, c.flagsKept);
        EXPECT_EQ((record->flags[1] & kFlagFaulty) != 0, c.flagsKept);
    }
}

// Kills of an earlier daemon, which recorded no folder steps, after three commits were saved
// left three replaced folders, each kept in the trash by the next start; repairs tidy the
// trash in between. Whatever the tidies did, the copy
// the last start kept is the newest: a tidy keeps it, and a repair that needs the folder
// takes it back, never an older one and never none.
TEST(AssetTableRepair, TheNewestCopyOutlivesTidiesAndIsTheOneTakenBack) {
    WagonTable wagon;
    const auto cutCommit = [&wagon](const std::string& notes) {
        wagon.MakeCopy("local/wagon.replaced", notes, "<kuid:12:1>");
        EXPECT_EQ(wagon.table.RecoverLocalFolders().size(), 1u);
    };
    const auto takenBack = [&wagon]() {
        wagon.Remove("local/wagon");
        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        EXPECT_EQ(repairs.size(), 1u);
        EXPECT_TRUE(wagon.table.Find(kWagon).has_value());
        return wagon.Exists("local/wagon") ? wagon.Notes("local/wagon") : std::string();
    };
    cutCommit("v1");
    cutCommit("v2");
    cutCommit("v3");
    wagon.table.TidyTrash();
    EXPECT_EQ(takenBack(), "v3");

    cutCommit("v4");
    cutCommit("v5");
    wagon.table.TidyTrash();
    cutCommit("v6");
    EXPECT_EQ(takenBack(), "v6");
    wagon.table.TidyTrash();
    cutCommit("v7");
    wagon.table.TidyTrash();
    EXPECT_EQ(takenBack(), "v7");
}

// A commit of an asset whose installed folder is missing is refused with the way out, as
// every other change of it is: without the installed folder set aside beside the edit copy
// it moved, the next start could not tell a commit cut short from an installed asset, and
// would leave the record open for editing with its edits in "local".
TEST(AssetTableRepair, ACommitOfAnAssetWhoseFolderIsMissingIsRefused) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
    wagon.Remove("local/wagon");

    std::string why;
    EXPECT_FALSE(wagon.table.Commit(kWagon, &why));
    EXPECT_EQ(why, "The asset's folder " + wagon.folder.Path(WagonTable::UserData("local/wagon")) +
                       " is missing: repairdatabase mends the asset.");
    EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");
    EXPECT_FALSE(wagon.Exists("local/wagon"));
    ASSERT_TRUE(wagon.table.Find(kWagon));
    EXPECT_TRUE(wagon.table.Find(kWagon)->editing);
}

} // namespace
