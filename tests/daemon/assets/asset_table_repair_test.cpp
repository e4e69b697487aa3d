// The repair `repairdatabase` runs for records whose folders are missing, which takes back
// only a whole copy of the asset from the trash (what a start does with the changes a kill
// cut short is in asset_table_steps_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::kWagon;
using daemon_test::Stored;
using daemon_test::WagonTable;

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

// Keywords the database was given (importkeywords) stay when the record follows a copy
// taken back whose config gives the keywords the config of the missing folder gave, the very
// folder put back among them; a copy whose config gives others takes their place, and a
// warning of its own names the keywords that gave way. The entry names what the copy
// changed, keywords only when they did.
TEST(AssetTableRepair, AKeywordTheDatabaseWasGivenOutlivesTheCopyTakenBack) {
    const char* const earlier = " was missing: an earlier copy of the asset came back from ";
    const std::string gaveWay =
        "The keywords \"rkw7702\", which the database was given (importkeywords), gave way";
    const struct {
        const char* what;
        const char* copy;
        const char* config; // the copy's config after its kuid line
        const char* keywords;
        const char* came; // the entry between the missing folder and the copy
        const char* end;  // and after the copy
        std::string warning;
    } cases[] = {
        {"the folder that was installed", "kuid_12_1_0", "category-keyword \"brick;box\"\n",
         "rkw7702", earlier, "; the asset's record already matched that copy.", ""},
        {"an earlier copy with keywords of its own", "kuid_12_1_0",
         "username \"Coal wagon\"\ncategory-keyword \"coal\"\n", "coal", earlier,
         "; the asset now has that copy's name and keywords.",
         gaveWay + " to those of the asset's config, \"coal\", which differ from those it gave "
                   "before (\"brick;box\")."},
        {"an earlier copy with no keywords", "kuid_12_1_0", "", "", earlier,
         "; the asset now has that copy's keywords.",
         gaveWay + ": the asset's config gives no keywords, where it gave \"brick;box\" before."},
        {"the folder set aside", "wagon.removed", "category-keyword \"brick;box\"\n", "rkw7702",
         " was missing: restored from ", ".", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon("category-keyword \"brick;box\"");
        ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "rkw7702"));
        wagon.Remove("local/wagon");
        const std::string copy = std::string("trash/") + c.copy;
        wagon.MakeCopy(copy, "earlier", "-");
        wagon.folder.WriteFile(WagonTable::UserData(copy + "/config.txt"),
                               std::string("kuid <kuid:12:1>\n") + c.config);

        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), c.warning.empty() ? 1u : 2u);
        EXPECT_EQ(repairs[0].text,
                  "The asset's folder " + wagon.folder.Path(WagonTable::UserData("local/wagon")) +
                      c.came + wagon.folder.Path(WagonTable::UserData(copy)) + c.end);
        if (!c.warning.empty()) {
            EXPECT_EQ(repairs[1].kuid, kWagon);
            EXPECT_FALSE(repairs[1].failed);
            EXPECT_EQ(repairs[1].text, c.warning);
        }
        EXPECT_EQ(wagon.table.Find(kWagon)->keywords, c.keywords);
        EXPECT_EQ(Stored(wagon).records.front().keywords, c.keywords);
    }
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
