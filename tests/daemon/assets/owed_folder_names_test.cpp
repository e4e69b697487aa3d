// The names a folder step still owes: while a step owes a folder at a name (an edit's copy it
// renames into place), no change takes, moves or gives up what lies there, a folder a user
// put in that place included; each refuses, saying what is in the way, and goes through once
// that folder is moved aside and the step has run. Also the start log's line for a leftover
// a change kept out of its way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::kWagon;
using daemon_test::LeaveSteps;
using daemon_test::Names;
using daemon_test::StartLog;
using daemon_test::Stored;
using daemon_test::WagonTable;

// A change run on a table: true when done, why (or the install's error) when refused.
using Change = std::function<bool(WagonTable& wagon, AssetTable& table, std::string& why,
                                  AssetWarnings& warnings)>;

bool InstallOver(WagonTable& wagon, AssetTable& table, std::string& why, AssetWarnings& warnings) {
    fs::remove_all(wagon.folder.Path("staged"));
    wagon.folder.MakeFolder("staged");
    wagon.folder.WriteFile("staged/notes.txt", "two");
    wagon.folder.WriteFile("staged/config.txt", "kuid <kuid:12:1>\n");
    return table.Install(wagon.folder.Path("staged"), "wagon_2", true, nullptr, why, &warnings);
}

// A repair of the wagon whose installed folder is missing: it forgets the asset, keeping its
// edit copy among the edits. Done when no entry failed.
bool RepairMissing(WagonTable& wagon, AssetTable& table, std::string& why,
                   AssetWarnings& warnings) {
    wagon.Remove("local/wagon");
    bool done = true;
    for (const AssetTable::Repair& repair : table.RepairFolders()) {
        if (repair.owed) warnings.push_back({repair.kuid, repair.text});
        if (!repair.failed) continue;
        done = false;
        why = repair.text;
    }
    return done;
}

// The state a kill right after an edit's save leaves (the copy made beside its place, the
// rename owed), with a folder of the user's made in the copy's place before the next start.
// Every change that would take that folder is refused, naming it, after the owed step's
// warning (the folder stops its rename); the user's folder, the copy and the asset stay as
// they were. Once the user moves the folder aside, the step runs and the change goes through.
TEST(OwedFolderNames, NoChangeTakesAFolderInThePlaceAStepOwes) {
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"revert", [](WagonTable&, AssetTable& t, std::string& why,
                      AssetWarnings& w) { return t.Revert(kWagon, &why, &w); }},
        {"commit", [](WagonTable&, AssetTable& t, std::string& why,
                      AssetWarnings& w) { return t.Commit(kWagon, &why, &w); }},
        {"delete", [](WagonTable&, AssetTable& t, std::string& why,
                      AssetWarnings& w) { return t.Delete(kWagon, &why, nullptr, &w); }},
        {"install over", InstallOver},
        {"edit", [](WagonTable&, AssetTable& t, std::string& why,
                    AssetWarnings& w) { return t.OpenForEdit(kWagon, &why, &w); }},
        {"repair", RepairMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        wagon.Remove("editing/wagon");
        wagon.MakeCopy("editing/wagon.moving", "copy", "<kuid:12:1>");
        LeaveSteps(wagon,
                   {0,
                    "edit of <kuid:12:1>",
                    {{FolderStepAction::kRename, "editing/wagon.moving", "editing/wagon", ""}}});
        wagon.MakeCopy("editing/wagon", "mine", "<kuid:12:1>");
        const std::string mine = wagon.folder.Path(WagonTable::UserData("editing/wagon"));

        AssetTable table(wagon.folder.Path("inst"));
        std::string why;
        ASSERT_TRUE(table.Open(why)) << why;
        AssetWarnings warnings;
        EXPECT_FALSE(c.change(wagon, table, why, warnings));
        EXPECT_NE(why.find(mine + " is in the way: an earlier change still owes a step for it"),
                  std::string::npos)
            << why;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kuid, kWagon);
        EXPECT_NE(warnings[0].text.find("could not be renamed to " + mine + ": File exists"),
                  std::string::npos)
            << warnings[0].text;
        EXPECT_NE(warnings[0].text.find("move " + mine + " aside"), std::string::npos)
            << warnings[0].text;
        EXPECT_EQ(wagon.Notes("editing/wagon"), "mine");
        EXPECT_EQ(wagon.Notes("editing/wagon.moving"), "copy");
        EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{});
        ASSERT_TRUE(table.Find(kWagon).has_value());
        EXPECT_TRUE(table.Find(kWagon)->editing);
        EXPECT_EQ(Stored(wagon).changes.size(), 1u);

        wagon.Rename("editing/wagon", "../mine");
        warnings.clear();
        EXPECT_TRUE(c.change(wagon, table, why, warnings)) << why;
        EXPECT_EQ(warnings, AssetWarnings{});
        EXPECT_FALSE(wagon.Exists("editing/wagon.moving"));
        EXPECT_EQ(wagon.folder.ReadFile("inst/mine/notes.txt"), "mine");
        EXPECT_TRUE(Stored(wagon).changes.empty());
    }
}

// A change that finds in its way a folder no change recorded (an earlier daemon's, or one a
// user put there) keeps it in the trash under a name of its own, and the start log says so.
TEST(OwedFolderNames, ALeftoverMovedOutOfAChangesWayIsLogged) {
    const struct {
        const char* what;
        bool edit; // the wagon is open for editing first
        const char* leftover;
        const char* kept;
        Change change;
    } cases[] = {
        {"commit", true, "local/wagon.replaced", "trash/wagon.replaced.unadopted",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.Commit(kWagon, &why, &w);
         }},
        {"revert", true, "editing/wagon.reverting", "trash/wagon.reverting.unadopted",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.Revert(kWagon, &why, &w);
         }},
        {"delete", false, "trash/wagon.removed", "trash/wagon.removed.unadopted",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.Delete(kWagon, &why, nullptr, &w);
         }},
        {"edit", false, "editing/wagon", "trash/wagon-edited.unadopted",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.OpenForEdit(kWagon, &why, &w);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.edit) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        }
        wagon.MakeCopy(c.leftover, "left over", "-");
        std::string why;
        AssetWarnings warnings;
        ASSERT_TRUE(c.change(wagon, wagon.table, why, warnings)) << why;
        EXPECT_EQ(wagon.Notes(c.kept), "left over");
        const std::string line =
            wagon.folder.Path(WagonTable::UserData(c.leftover)) +
            ", a folder no change recorded, was in the way of a change: kept as " +
            wagon.folder.Path(WagonTable::UserData(c.kept)) + "\n";
        const std::string log = StartLog(wagon);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

} // namespace
