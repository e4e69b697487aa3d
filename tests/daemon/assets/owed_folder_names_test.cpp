// The names a folder step still owes: while a step owes a folder at a name (an edit's copy it
// renames into place, a repair's copy it puts back as the asset's folder), no change takes,
// moves or gives up what lies there, a folder a user put in that place included, and no read
// serves it as the asset's; each refuses, saying what is in the way, and goes through once
// that folder is moved aside and the step has run. A move into the trash that is owed keeps
// what it finds in its place under a name of its own. Also the start log's line for a
// leftover a change kept out of its way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::FailingRenames;
using daemon_test::InstallAgain;
using daemon_test::kWagon;
using daemon_test::LeaveSteps;
using daemon_test::Names;
using daemon_test::RestartAndRepair;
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

// The state a kill right after a repair's save leaves (the record follows the trash's copy
// A, its rename into the asset's folder owed), with a folder of the user's made in that
// place, a config of the wagon in it, before the next start. The path of the user's folder.
std::string LeaveRepairOwed(const WagonTable& wagon) {
    wagon.Remove("local/wagon");
    wagon.MakeCopy("trash/kuid_12_1_0", "copy A", "<kuid:12:1>");
    LeaveSteps(wagon, {0,
                       "repair of <kuid:12:1>",
                       {{FolderStepAction::kRename, "trash/kuid_12_1_0", "local/wagon", ""}}});
    wagon.MakeCopy("local/wagon", "mine", "-");
    wagon.folder.WriteFile(WagonTable::UserData("local/wagon/config.txt"),
                           "kuid <kuid:12:1>\nusername \"My own shed\"\n");
    return wagon.folder.Path(WagonTable::UserData("local/wagon"));
}

// The words of the owed step's warning and of the refusal, both naming the user's folder.
void ExpectRefusedForMine(const std::string& mine, const std::string& why,
                          const AssetWarnings& warnings) {
    EXPECT_NE(why.find(mine + " is in the way: an earlier change still owes a step for it, which "
                              "fails (see its warning); once that step is done, try again."),
              std::string::npos)
        << why;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("could not be renamed to " + mine + ": File exists"),
              std::string::npos)
        << warnings[0].text;
}

// A folder of the user's in the place a repair owes the asset's copy: no change takes it for
// the asset (an edit copies nothing of it, a commit gives nothing of it up, a deletion or an
// install over the asset keeps nothing of it in the trash); each is refused, naming it. Once
// the user moves it aside, the step puts copy A back, and the change goes through on copy A
// (a commit gives it up for the edits, as it gives up any installed copy it replaces).
TEST(OwedFolderNames, NoChangeTakesAFolderInThePlaceARepairOwes) {
    const struct {
        const char* what;
        bool openFirst;    // the wagon is open for editing (its notes "one") before the kill
        const char* after; // the folder that holds notes once the change is done
        const char* notes;
        Change change;
    } cases[] = {
        {"edit", false, "editing/wagon", "copy A",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.OpenForEdit(kWagon, &why, &w);
         }},
        {"commit", true, "local/wagon", "one",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.Commit(kWagon, &why, &w);
         }},
        {"delete", false, "trash/kuid_12_1_0", "copy A",
         [](WagonTable&, AssetTable& t, std::string& why, AssetWarnings& w) {
             return t.Delete(kWagon, &why, nullptr, &w);
         }},
        {"install over", false, "trash/kuid_12_1_0", "copy A", InstallOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.openFirst) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        }
        const std::string mine = LeaveRepairOwed(wagon);
        AssetTable table(wagon.folder.Path("inst"));
        std::string why;
        ASSERT_TRUE(table.Open(why)) << why;
        AssetWarnings warnings;
        EXPECT_FALSE(c.change(wagon, table, why, warnings));
        ExpectRefusedForMine(mine, why, warnings);
        EXPECT_EQ(wagon.Notes("local/wagon"), "mine");
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "copy A");
        EXPECT_EQ(wagon.Exists("editing/wagon"), c.openFirst);
        EXPECT_EQ(Stored(wagon).changes.size(), 1u);

        wagon.Rename("local/wagon", "../mine");
        warnings.clear();
        EXPECT_TRUE(c.change(wagon, table, why, warnings)) << why;
        EXPECT_EQ(warnings, AssetWarnings{});
        EXPECT_EQ(wagon.Notes(c.after), c.notes);
        EXPECT_EQ(wagon.folder.ReadFile("inst/mine/notes.txt"), "mine");
        EXPECT_TRUE(Stored(wagon).changes.empty());
    }
}

// The reads that serve an asset's folder (its config, the folder itself, a validation of it)
// serve no folder in the place a step owes the asset's: each names the folder in the way, and
// the asset's flags stay as they were. Once the step has put copy A there, they serve it.
TEST(OwedFolderNames, NoReadServesAFolderInThePlaceAStepOwes) {
    WagonTable wagon;
    const std::string mine = LeaveRepairOwed(wagon);
    AssetTable table(wagon.folder.Path("inst"));
    std::string why;
    ASSERT_TRUE(table.Open(why)) << why;
    const std::string inTheWay =
        mine + " is in the way: an earlier change still owes a step for it, which fails (see its "
               "warning); once that step is done, try again.";
    for (const bool editCopy : {false, true}) {
        why.clear();
        EXPECT_TRUE(table.Config(kWagon, editCopy, &why).IsNull());
        EXPECT_EQ(why, inTheWay);
        why.clear();
        EXPECT_EQ(table.ServedFolder(kWagon, editCopy, &why), fs::path());
        EXPECT_EQ(why, inTheWay);
    }
    why.clear();
    EXPECT_TRUE(table.RecordValidation(mine, false, &why).IsNull());
    EXPECT_EQ(why, inTheWay);
    EXPECT_EQ(table.Find(kWagon)->flags[1] & kFlagFaulty, 0);

    wagon.Rename("local/wagon", "../mine");
    RestartAndRepair(wagon);
    AssetTable restarted(wagon.folder.Path("inst"));
    ASSERT_TRUE(restarted.Open(why)) << why;
    EXPECT_EQ(restarted.ServedFolder(kWagon), fs::path(mine));
    EXPECT_EQ(wagon.Notes("local/wagon"), "copy A");
    EXPECT_FALSE(restarted.Config(kWagon).IsNull());
}

// An installed asset whose folder is missing takes, at start, the folder of "local" its config
// names, but not while a step owes the asset's own folder (a repair's put-back whose copy the
// daemon's user may not move yet): that step puts the asset's folder back once it can, and
// the other folder is the start's as any second folder of one asset is.
TEST(OwedFolderNames, TheStartTakesNoOtherFolderForOneAStepOwes) {
    WagonTable wagon;
    wagon.Remove("local/wagon");
    wagon.MakeCopy("trash/kuid_12_1_0", "copy A", "<kuid:12:1>");
    wagon.MakeCopy("local/wagon_2", "other", "<kuid:12:1>");
    LeaveSteps(wagon, {0,
                       "repair of <kuid:12:1>",
                       {{FolderStepAction::kRename, "trash/kuid_12_1_0", "local/wagon", ""}}});
    {
        const FailingRenames failing("trash/kuid_12_1_0");
        AssetTable table(wagon.folder.Path("inst"));
        std::string why;
        ASSERT_TRUE(table.Open(why)) << why;
        table.FinishSavedChanges();
        table.RecoverLocalFolders();
        EXPECT_EQ(table.Find(kWagon)->folder, "wagon");
        EXPECT_EQ(Stored(wagon).changes.size(), 1u);
    }
    RestartAndRepair(wagon);
    EXPECT_EQ(wagon.Notes("local/wagon"), "copy A");
    EXPECT_EQ(wagon.Notes("trash/wagon_2.unadopted"), "other");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// A deletion whose edit copy the daemon's user may not move owes its move into the trash.
// A folder the user then puts in that place in the trash is none of the move's: the next
// change (an install over the asset, an edit) keeps it under a name of its own, with a line
// in the log, and the move runs (and still fails, and stays owed). Once the edit copy can be
// moved, its move finishes, and the user's folder stays where it was kept.
TEST(OwedFolderNames, AnOwedMoveIntoTheTrashKeepsWhatItFindsInItsPlace) {
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"install over", InstallOver},
        {"edit", [](WagonTable&, AssetTable& t, std::string& why,
                    AssetWarnings& w) { return t.OpenForEdit(kWagon, &why, &w); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edits");
        const std::string edits = wagon.folder.Path(WagonTable::UserData("editing/wagon"));
        const std::string place =
            wagon.folder.Path(WagonTable::UserData("trash/kuid_12_1_0-edited"));
        {
            const FailingRenames failing("editing/wagon");
            std::string why;
            AssetWarnings warnings;
            ASSERT_TRUE(wagon.table.Delete(kWagon, &why, nullptr, &warnings)) << why;
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].text.find(edits + " could not be kept in the trash"),
                      std::string::npos)
                << warnings[0].text;
            InstallAgain(wagon, "wagon_3", "two");
            wagon.MakeCopy("trash/kuid_12_1_0-edited", "mine", "-");

            warnings.clear();
            EXPECT_TRUE(c.change(wagon, wagon.table, why, warnings)) << why;
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].text.find(edits + " could not be kept in the trash: "),
                      std::string::npos)
                << warnings[0].text;
            EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited.unadopted"), "mine");
            EXPECT_FALSE(wagon.Exists("trash/kuid_12_1_0-edited"));
            EXPECT_EQ(wagon.Notes("editing/wagon"), "edits");
            const std::string log = StartLog(wagon);
            EXPECT_NE(log.find(place + ", a folder no change put there, was in the way of " +
                               edits + ", which the trash keeps there: kept as " + place +
                               ".unadopted\n"),
                      std::string::npos)
                << log;
        }
        RestartAndRepair(wagon);
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited"), "edits");
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0-edited.unadopted"), "mine");
        EXPECT_FALSE(wagon.Exists("editing/wagon"));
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
