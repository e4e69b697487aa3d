// The folder steps a change saves with its record, and what a start decides from them: a
// saved change is finished as it would have been (the folder it gave up is given up, never
// kept in the trash ahead of the copies kept there), the steps are cleared once run, a row
// that would point a move outside UserData stops the start, and while the store holds steps
// it cannot clear no change moves a folder. Also a folder that names an asset the table does
// not know is adopted at start, and a repair whose save fails moves nothing (the keywords the
// table keeps of its own beside a config: keyword_rule_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "daemon/folders/daemon_log.h"
#include "daemon/folders/folder_move.h"
#include "daemon/store/sqlite_statement.h"
#include "daemon/store/table_store.h"
#include "tests/daemon/support/store_lock.h"
#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

namespace fs = std::filesystem;
using daemon_test::FailingRenames;
using daemon_test::kWagon;
using daemon_test::LeaveSteps;
using daemon_test::Names;
using daemon_test::NoBusyWait;
using daemon_test::RestartAndRepair;
using daemon_test::StartLog;
using daemon_test::Stored;
using daemon_test::StoreLock;
using daemon_test::StorePath;
using daemon_test::WagonTable;
using daemon_test::WriteToStore;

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
        LeaveSteps(wagon, {0, std::string(c.what) + " of <kuid:12:1>", {c.step}});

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
        EXPECT_TRUE(Stored(wagon).changes.empty());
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
        EXPECT_TRUE(Stored(wagon).changes.empty());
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
        LeaveSteps(wagon, {0, "damage", {step}});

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
// same name. The other program lets the store go just after the clearing gave up, before the
// change would record its own moves: the change is still refused. Once the store is free,
// the change goes through.
TEST(AssetTableSteps, NoFolderMovesWhileStepsCannotBeCleared) {
    WagonTable wagon;
    LeaveSteps(wagon, {0,
                       "commit of <kuid:12:1>",
                       {{FolderStepAction::kGiveUp, "local/wagon.replaced", "", ""}}});
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    {
        // Each wait for the lock pauses twice before it gives up; the third pause, the first
        // of any later wait, ends the other program's hold.
        std::optional<StoreLock> lock(std::in_place, StorePath(wagon));
        ASSERT_TRUE(lock->Locked());
        int pauses = 0;
        TableStore::SetBusyWait(std::chrono::milliseconds(20), [&](std::chrono::milliseconds) {
            if (++pauses == 3) lock.reset();
        });
        std::string why;
        EXPECT_FALSE(table.OpenForEdit(kWagon, &why));
        TableStore::SetBusyWait(TableStore::kBusyWait);
        // The premise: the clearing's wait paused twice, so a change that went on to record
        // its own moves would have met a free store.
        EXPECT_EQ(pauses, 2);
        EXPECT_NE(why.find("Cannot save the asset table"), std::string::npos) << why;
        EXPECT_EQ(Names(wagon, "editing"), std::vector<std::string>{});
    }
    EXPECT_TRUE(table.OpenForEdit(kWagon, &error)) << error;
    EXPECT_EQ(wagon.Notes("editing/wagon"), "one");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// An edit copy that is a link holds no edits of the asset's own: a deletion removes the
// link, leaves what it names as it was, and says so, instead of keeping the link among the
// edits in the trash.
TEST(AssetTableTrash, ADeletionRemovesALinkedEditCopyAndSaysSo) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.Remove("editing/wagon");
    wagon.folder.MakeFolder("elsewhere");
    wagon.folder.WriteFile("elsewhere/notes.txt", "the user's");
    fs::create_directory_symlink(wagon.folder.Path("elsewhere"),
                                 wagon.folder.Path(WagonTable::UserData("editing/wagon")));
    std::string why;
    fs::path kept;
    AssetWarnings warnings;
    ASSERT_TRUE(wagon.table.Delete(kWagon, &why, &kept, &warnings)) << why;
    EXPECT_TRUE(kept.empty()) << kept;
    EXPECT_EQ(warnings,
              (AssetWarnings{{kWagon, "The asset's edit copy " +
                                          wagon.folder.Path(WagonTable::UserData("editing/wagon")) +
                                          " was a link to " + wagon.folder.Path("elsewhere") +
                                          ", not a folder of its own: the link was removed, and "
                                          "what it names is left as it was."}}));
    EXPECT_FALSE(wagon.Exists("editing/wagon"));
    EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
    EXPECT_EQ(wagon.folder.ReadFile("elsewhere/notes.txt"), "the user's");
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
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0.unadopted"), "second");
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_FALSE(table.Find(KUID(12, 7, 0)));
    EXPECT_TRUE(fs::is_symlink(wagon.folder.Path(WagonTable::UserData("trash/linked.unadopted"))));
    EXPECT_EQ(wagon.folder.ReadFile("elsewhere/config.txt"), "kuid <kuid:12:7>\n");
}

// Each case leaves what a kill leaves after a change recorded its moves and made some of
// them, before its save: the next start undoes the moves from the record, the last first,
// whatever the folders are called, and deletes nothing the change did not make. The trash's
// copies stay, after a repair's trimming too, and the store holds no change afterwards.
TEST(AssetTableChanges, AChangeNotSavedIsUndoneFromItsRecord) {
    using Move = std::pair<const char*, const char*>;
    const FolderStepAction moved = FolderStepAction::kMovedBefore;
    const struct {
        const char* what;
        bool editing;
        std::vector<Move> made;         // the moves made before the kill
        std::vector<FolderStep> record; // the moves recorded
    } cases[] = {
        {"a commit cut after both moves",
         true,
         {{"local/wagon", "local/wagon.replaced"}, {"editing/wagon", "local/wagon"}},
         {{moved, "local/wagon", "local/wagon.replaced", ""},
          {moved, "editing/wagon", "local/wagon", ""}}},
        {"a commit cut after setting aside",
         true,
         {{"local/wagon", "local/wagon.replaced"}},
         {{moved, "local/wagon", "local/wagon.replaced", ""},
          {moved, "editing/wagon", "local/wagon", ""}}},
        {"a commit cut before its first move",
         true,
         {},
         {{moved, "local/wagon", "local/wagon.replaced", ""},
          {moved, "editing/wagon", "local/wagon", ""}}},
        {"a revert",
         true,
         {{"editing/wagon", "editing/wagon.reverting"}},
         {{moved, "editing/wagon", "editing/wagon.reverting", ""}}},
        {"a deletion",
         false,
         {{"local/wagon", "trash/wagon.removed"}},
         {{moved, "local/wagon", "trash/wagon.removed", ""}}},
        {"an edit cut while copying",
         false,
         {},
         {{FolderStepAction::kMadeBefore, "editing/wagon.moving", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WagonTable wagon;
        if (c.editing) {
            ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
            wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
        }
        wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");
        wagon.MakeCopy("trash/kuid_12_1_0-edited", "older edits", "<kuid:12:1>");
        if (c.record.front().action == FolderStepAction::kMadeBefore)
            wagon.MakeCopy("editing/wagon.moving", "half", "-");
        for (const Move& move : c.made)
            wagon.Rename(move.first, move.second);
        LeaveSteps(wagon, {0, c.what, c.record});

        RestartAndRepair(wagon);
        EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon"});
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
        EXPECT_EQ(Names(wagon, "editing"),
                  c.editing ? std::vector<std::string>{"wagon"} : std::vector<std::string>{});
        if (c.editing) {
            EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");
        }
        EXPECT_EQ(Names(wagon, "trash"),
                  (std::vector<std::string>{"kuid_12_1_0", "kuid_12_1_0-edited"}));
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "older");
        EXPECT_TRUE(Stored(wagon).changes.empty());
        ASSERT_EQ(Stored(wagon).records.size(), 1u);
        EXPECT_EQ(Stored(wagon).records.front().editing, c.editing);
    }
}

// A move across file systems copies its folder beside the target and gives the source up
// only once the copy is in place, and the change records that the move is a copy before the
// copy starts: a change cut between the two holds both, and its undo gives the copy up,
// keeping the source. A move that was a rename holds only its target: a folder found under
// the source's name (a user's, put there after a kill) is none of the change's, so it is
// kept in the trash under a name of its own and the asset's folder goes back.
TEST(AssetTableChanges, AnUndoFollowsWhatTheRecordSaysOfEachMove) {
    {
        SCOPED_TRACE("a copy across file systems");
        WagonTable wagon;
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
        wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
        wagon.Rename("local/wagon", "local/wagon.replaced");
        fs::copy(wagon.folder.Path(WagonTable::UserData("editing/wagon")),
                 wagon.folder.Path(WagonTable::UserData("local/wagon")),
                 fs::copy_options::recursive);
        LeaveSteps(wagon,
                   {0,
                    "commit of <kuid:12:1>",
                    {{FolderStepAction::kMovedBefore, "local/wagon", "local/wagon.replaced", ""},
                     {FolderStepAction::kCopiedBefore, "editing/wagon", "local/wagon", ""}}});

        RestartAndRepair(wagon);
        EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon"});
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
        EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");
        EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{});
        EXPECT_TRUE(Stored(wagon).changes.empty());
    }
    {
        SCOPED_TRACE("a user's folder where a deletion set the asset's aside");
        WagonTable wagon;
        wagon.Rename("local/wagon", "trash/wagon.removed");
        wagon.MakeCopy("local/wagon", "mine", "<kuid:12:1>");
        LeaveSteps(wagon, {0,
                           "delete of <kuid:12:1>",
                           {{FolderStepAction::kMovedBefore, "local/wagon", "trash/wagon.removed",
                             "delete-set-aside"}}});

        std::vector<std::string> said;
        RestartAndRepair(wagon, &said);
        EXPECT_EQ(wagon.Notes("local/wagon"), "one");
        EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"wagon.unadopted"});
        EXPECT_EQ(wagon.Notes("trash/wagon.unadopted"), "mine");
        const std::string path = wagon.folder.Path(WagonTable::UserData(""));
        EXPECT_EQ(said.front(), "delete of <kuid:12:1>: " + path +
                                    "local/wagon, a folder no change made, kept as " + path +
                                    "trash/wagon.unadopted; " + path +
                                    "trash/wagon.removed put back as " + path + "local/wagon");
        EXPECT_TRUE(Stored(wagon).changes.empty());
    }
}

// Renames that cannot cross from one folder of UserData to another, as between two file
// systems; the change's record is looked at as the copy of the move takes its place.
class CrossingRenames {
  public:
    explicit CrossingRenames(const WagonTable& wagon) {
        wagon_ = &wagon;
        SetFolderRenameForTesting(&Rename);
    }
    ~CrossingRenames() { SetFolderRenameForTesting(nullptr); }
    CrossingRenames(const CrossingRenames&) = delete;
    CrossingRenames& operator=(const CrossingRenames&) = delete;
    static const std::vector<FolderStepAction>& Seen() { return seen_; }

  private:
    static int Rename(const char* from, const char* to) {
        if (fs::path(from).parent_path() != fs::path(to).parent_path()) {
            errno = EXDEV;
            return -1;
        }
        if (std::string(from).find(".moving") != std::string::npos) {
            for (const FolderSteps& change : Stored(*wagon_).changes) {
                for (const FolderStep& step : change.steps)
                    seen_.push_back(step.action);
            }
        }
        return std::rename(from, to);
    }
    static inline const WagonTable* wagon_ = nullptr;
    static inline std::vector<FolderStepAction> seen_;
};

// A deletion across file systems: while the copy of the asset's folder takes its place in
// the trash, the record says the move is a copy; the deletion then finishes as any other.
TEST(AssetTableChanges, AMoveAcrossFileSystemsIsRecordedAsACopyWhileItIsMade) {
    WagonTable wagon;
    {
        const CrossingRenames crossing(wagon);
        std::string why;
        ASSERT_TRUE(wagon.table.Delete(kWagon, &why)) << why;
        ASSERT_FALSE(CrossingRenames::Seen().empty());
        EXPECT_EQ(CrossingRenames::Seen().front(), FolderStepAction::kCopiedBefore);
    }
    EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{});
    EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// Renames that cannot cross from one folder of UserData to another; the moment the copy of a
// move across file systems takes its place under a name ending so, the installation is copied
// whole, as a kill at that instant leaves it.
class KilledAtPlacement {
  public:
    KilledAtPlacement(const WagonTable& wagon, const char* ending) {
        wagon_ = &wagon;
        ending_ = ending;
        SetFolderRenameForTesting(&Rename);
    }
    ~KilledAtPlacement() { SetFolderRenameForTesting(nullptr); }
    KilledAtPlacement(const KilledAtPlacement&) = delete;
    KilledAtPlacement& operator=(const KilledAtPlacement&) = delete;
    static std::string Left() { return wagon_->folder.Path("killed"); }

  private:
    static int Rename(const char* from, const char* to) {
        if (fs::path(from).parent_path() != fs::path(to).parent_path()) {
            errno = EXDEV;
            return -1;
        }
        const int renamed = std::rename(from, to);
        const std::string target(to);
        if (renamed == 0 && target.ends_with(ending_) && !fs::exists(Left()))
            fs::copy(wagon_->folder.Path("inst"), Left(), fs::copy_options::recursive);
        return renamed;
    }
    static inline const WagonTable* wagon_ = nullptr;
    static inline std::string ending_;
};

// A deletion whose edits move into the trash across file systems, killed the moment their
// copy is in place: the change's record says the edit copy is given up once its copy is in
// place, so the next start gives it up, and the trash holds the asset and its edits, each
// once, under their names.
TEST(AssetTableChanges, AKillOnceACopyAcrossFileSystemsIsInPlaceLeavesOneCopy) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edits");
    {
        const KilledAtPlacement killed(wagon, "kuid_12_1_0-edited");
        std::string why;
        ASSERT_TRUE(wagon.table.Delete(kWagon, &why)) << why;
    }
    ASSERT_TRUE(fs::exists(KilledAtPlacement::Left()));
    AssetTable table(KilledAtPlacement::Left());
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    table.FinishSavedChanges();
    table.RecoverLocalFolders();
    table.RecoverEditingFolders();
    table.RecoverTrashFolders();
    const fs::path userData = table.UserData();
    const auto names = [&](const char* place) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(userData / place))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names("editing"), std::vector<std::string>{});
    EXPECT_EQ(names("trash"), (std::vector<std::string>{"kuid_12_1_0", "kuid_12_1_0-edited"}));
    EXPECT_EQ(wagon.folder.ReadFile("killed/UserData/trash/kuid_12_1_0-edited/notes.txt"), "edits");
}

// Without a recorded change, no folder's name decides anything: folders under the names a
// change sets aside (an earlier daemon's) are left where they are, never put in place of an
// asset's folder nor among its copies in the trash. Only what a name of removal says was
// given up or cut short is removed.
TEST(AssetTableChanges, WithoutARecordNoFolderNameDecides) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    for (const char* part :
         {"local/wagon.replaced.deleting", "local/kuid_12_9_0.moving", "editing/wagon.moving",
          "trash/kuid_12_1_0.2.deleting", "trash/kuid_12_1_0.moved"}) {
        wagon.MakeCopy(part, "part", "<kuid:12:1>");
    }
    const std::vector<std::string> setAside = {"local/wagon.replaced", "editing/wagon.reverting",
                                               "trash/wagon.removed"};
    for (const std::string& name : setAside)
        wagon.MakeCopy(name, "aside", "<kuid:12:1>");
    wagon.MakeCopy("trash/kuid_12_1_0", "older", "<kuid:12:1>");

    std::vector<std::string> said;
    RestartAndRepair(wagon, &said);
    for (const std::string& name : setAside) {
        const std::string line = wagon.folder.Path(WagonTable::UserData(name)) +
                                 " set aside by a change no record names: left where it is";
        EXPECT_EQ(std::count(said.begin(), said.end(), line), 1) << line;
    }
    EXPECT_EQ(Names(wagon, "local"), (std::vector<std::string>{"wagon", "wagon.replaced"}));
    EXPECT_EQ(Names(wagon, "editing"), (std::vector<std::string>{"wagon", "wagon.reverting"}));
    EXPECT_EQ(Names(wagon, "trash"), (std::vector<std::string>{"kuid_12_1_0", "wagon.removed"}));
    for (const std::string& name : setAside)
        EXPECT_EQ(wagon.Notes(name), "aside") << name;
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "older");
}

// A copy a saved change still owes a step for is the step's, whatever its name says: the
// start, which removes the copies kills cut short, leaves a saved edit's copy while a folder
// in its place stops its rename, and the step places it once that folder is gone.
TEST(AssetTableChanges, ACopyAStepOwesIsLeftToTheStep) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "in the way");
    wagon.MakeCopy("editing/wagon.moving", "copy", "<kuid:12:1>");
    LeaveSteps(wagon, {0,
                       "edit of <kuid:12:1>",
                       {{FolderStepAction::kRename, "editing/wagon.moving", "editing/wagon", ""}}});

    std::vector<std::string> said;
    RestartAndRepair(wagon, &said);
    EXPECT_EQ(Names(wagon, "editing"), (std::vector<std::string>{"wagon", "wagon.moving"}));
    EXPECT_EQ(wagon.Notes("editing/wagon.moving"), "copy");
    EXPECT_EQ(Stored(wagon).changes.size(), 1u);
    const std::string owed = wagon.folder.Path(WagonTable::UserData("editing/wagon.moving"));
    EXPECT_EQ(std::count_if(
                  said.begin(), said.end(),
                  [&](const std::string& text) { return text.find(owed) != std::string::npos; }),
              1)
        << "only the step's warning names the copy";

    wagon.Remove("editing/wagon");
    RestartAndRepair(wagon);
    EXPECT_EQ(Names(wagon, "editing"), std::vector<std::string>{"wagon"});
    EXPECT_EQ(wagon.Notes("editing/wagon"), "copy");
    EXPECT_TRUE(Stored(wagon).changes.empty());
}

// A commit whose installed copy cannot be given up is done, with a warning naming the
// folder, the cause and the way out; the step stays in the store, is tried again by each
// later change (which warns while it still fails) and start, and is finished once it can be.
// The folder it owes never joins the asset's copies in the trash, so the copy an earlier
// deletion kept there outlives every repair.
TEST(AssetTableChanges, AStepThatFailsStaysOwedUntilItIsDone) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "deleted earlier", "<kuid:12:1>");
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
    const std::string aside = wagon.folder.Path(WagonTable::UserData("local/wagon.replaced"));
    {
        const FailingRenames failing(".replaced");
        AssetWarnings warnings;
        std::string why;
        ASSERT_TRUE(wagon.table.Commit(kWagon, &why, &warnings)) << why;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].kuid, kWagon);
        EXPECT_EQ(warnings[0].text, "commit of <kuid:12:1>: " + aside +
                                        " could not be removed: Permission denied. The database "
                                        "keeps this step and tries it again at every change and "
                                        "start; run chmod -R u+rwx '" +
                                        aside + "', and the step finishes.");
        ASSERT_EQ(Stored(wagon).changes.size(), 1u);
        EXPECT_EQ(
            Stored(wagon).changes[0].steps,
            (std::vector<FolderStep>{{FolderStepAction::kGiveUp, "local/wagon.replaced", "", ""}}));

        warnings.clear();
        ASSERT_TRUE(wagon.table.OpenForEdit(kWagon, &why, &warnings)) << why;
        EXPECT_EQ(warnings.size(), 1u);
        EXPECT_FALSE(wagon.table.Commit(kWagon, &why));
        EXPECT_NE(why.find(aside + " is in the way"), std::string::npos) << why;
        EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");

        RestartAndRepair(wagon);
        EXPECT_EQ(Stored(wagon).changes.size(), 1u);
        EXPECT_EQ(wagon.Notes("local/wagon.replaced"), "one");
        EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "deleted earlier");
    }
    RestartAndRepair(wagon);
    EXPECT_TRUE(Stored(wagon).changes.empty());
    EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon"});
    EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "deleted earlier");
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    EXPECT_TRUE(table.Commit(kWagon, &error)) << error;
    EXPECT_EQ(wagon.Notes("local/wagon"), "edited");
}

// The daemon's log takes what goes wrong with its folders, written where it happens, while set.
class LoggingDaemon {
  public:
    explicit LoggingDaemon(const std::string& userData) { SetDaemonLogFolder(userData); }
    ~LoggingDaemon() { SetDaemonLogFolder({}); }
    LoggingDaemon(const LoggingDaemon&) = delete;
    LoggingDaemon& operator=(const LoggingDaemon&) = delete;
};

// Renames that cannot cross from one folder of UserData to another, where the asset's folder
// is renamed for its removal (its copy whole across file systems) just as another program
// takes the store, and cannot take its name back.
class HeldAtTheSourcesRemoval {
  public:
    explicit HeldAtTheSourcesRemoval(const WagonTable& wagon) {
        wagon_ = &wagon;
        SetFolderRenameForTesting(&Rename);
    }
    ~HeldAtTheSourcesRemoval() {
        SetFolderRenameForTesting(nullptr);
        lock_.reset();
    }
    HeldAtTheSourcesRemoval(const HeldAtTheSourcesRemoval&) = delete;
    HeldAtTheSourcesRemoval& operator=(const HeldAtTheSourcesRemoval&) = delete;

  private:
    static int Rename(const char* from, const char* to) {
        const std::string source = wagon_->folder.Path(WagonTable::UserData("local/wagon"));
        if (from == source + ".deleting" && to == source) {
            lock_.reset();
            errno = EACCES;
            return -1;
        }
        if (fs::path(from).parent_path() != fs::path(to).parent_path()) {
            errno = EXDEV;
            return -1;
        }
        const int renamed = std::rename(from, to);
        if (renamed == 0 && from == source) lock_.emplace(StorePath(*wagon_));
        return renamed;
    }
    static inline const WagonTable* wagon_ = nullptr;
    static inline std::optional<StoreLock> lock_;
};

// A deletion across file systems whose record cannot say the move is made (another program
// holds the store) once the source bears its name of removal: the source cannot take its name
// back, and the log says so; the undo moves the copy back in its place, so the asset is as it
// was.
TEST(AssetTableChanges, ASourceThatCannotTakeItsNameBackIsLogged) {
    WagonTable wagon;
    const std::string source = wagon.folder.Path(WagonTable::UserData("local/wagon"));
    {
        const LoggingDaemon logging(wagon.folder.Path(WagonTable::UserData("")));
        const NoBusyWait noWait;
        const HeldAtTheSourcesRemoval held(wagon);
        std::string why;
        EXPECT_FALSE(wagon.table.Delete(kWagon, &why));
        EXPECT_NE(why.find("is in use by another program"), std::string::npos) << why;
    }
    const std::string log = StartLog(wagon);
    EXPECT_NE(log.find(source + ", the source of a move not made, cannot take its name back from " +
                       source +
                       ".deleting (Permission denied): the undo moves its copy back in "
                       "its place\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_TRUE(wagon.table.Find(kWagon).has_value());
    RestartAndRepair(wagon);
    EXPECT_EQ(Names(wagon, "local"), std::vector<std::string>{"wagon"});
    EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{});
}

// A step that fails is one line of the log at each try, its warning, which says what the
// database does with it: the removal the step makes does not log its failure again.
TEST(AssetTableChanges, AStepThatFailsIsOneLineOfTheLogAtEachTry) {
    WagonTable wagon;
    const LoggingDaemon logging(wagon.folder.Path(WagonTable::UserData("")));
    const std::string aside = wagon.folder.Path(WagonTable::UserData("local/wagon.replaced"));
    const FailingRenames failing(".replaced");
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    ASSERT_TRUE(wagon.table.Commit(kWagon));
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    std::vector<std::string> lines;
    std::istringstream log(StartLog(wagon));
    for (std::string line; std::getline(log, line);) {
        if (line.find(aside) != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u) << StartLog(wagon);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" commit of <kuid:12:1>: " + aside +
                            " could not be removed: Permission denied. The database keeps this "
                            "step and tries it again at every change and start;"),
                  std::string::npos)
            << line;
    }
}

// The steps of saved changes an earlier daemon stored in its own table (schema version 2) are
// run at the next start, and what still fails is stored as a change of today's form in the
// transaction that removes them, so it stays owed.
TEST(AssetTableChanges, StepsAnEarlierDaemonStoredAreFinishedAndWhatFailsStaysOwed) {
    WagonTable wagon;
    wagon.MakeCopy("local/wagon.replaced", "gone", "<kuid:12:1>");
    wagon.MakeCopy("editing/other.reverting", "stuck", "-");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(StorePath(wagon).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        for (const auto& [change, source] :
             {std::pair{"commit of <kuid:12:1>", "local/wagon.replaced"},
              std::pair{"revert of <kuid:12:9>", "editing/other.reverting"}}) {
            SqliteStatement row(db, "INSERT INTO folder_steps(change, action, source, target, "
                                    "sum) VALUES(?1, ?2, ?3, ?4, ?5)");
            row.BindBlob(1, change);
            row.BindInt(2, static_cast<int32_t>(FolderStepAction::kGiveUp));
            row.BindBlob(3, source);
            row.BindBlob(4, "");
            row.BindSum(5);
            EXPECT_TRUE(row.Run());
        }
        sqlite3_close(db);
    }
    {
        const FailingRenames failing(".reverting");
        RestartAndRepair(wagon);
    }
    EXPECT_FALSE(wagon.Exists("local/wagon.replaced"));
    EXPECT_EQ(wagon.Notes("editing/other.reverting"), "stuck");
    const TableContents stored = Stored(wagon);
    ASSERT_EQ(stored.changes.size(), 1u);
    EXPECT_GT(stored.changes[0].id, 0);
    EXPECT_EQ(stored.changes[0].change, "revert of <kuid:12:9>");
    EXPECT_EQ(
        stored.changes[0].steps,
        (std::vector<FolderStep>{{FolderStepAction::kGiveUp, "editing/other.reverting", "", ""}}));
    RestartAndRepair(wagon);
    EXPECT_TRUE(Stored(wagon).changes.empty());
    EXPECT_FALSE(wagon.Exists("editing/other.reverting"));
}

// The copy a deletion or an install over the asset has just kept in the trash is its newest,
// for every later trim and repair, whatever numbers the trash holds: an older copy beyond a
// gap in the numbers, or a numbered folder a user put there later, changes nothing.
TEST(AssetTableTrashOrder, TheCopyAChangeJustKeptIsTheNewest) {
    for (const bool delete_ : {true, false}) {
        SCOPED_TRACE(delete_ ? "a deletion" : "an install over the asset");
        WagonTable wagon;
        wagon.MakeCopy("trash/kuid_12_1_0.3", "older", "<kuid:12:1>");
        std::string error;
        if (delete_) {
            ASSERT_TRUE(wagon.table.Delete(kWagon, &error)) << error;
        } else {
            wagon.folder.MakeFolder("staged");
            wagon.folder.WriteFile("staged/notes.txt", "two");
            wagon.folder.WriteFile("staged/config.txt", "kuid <kuid:12:1>\n");
            ASSERT_TRUE(wagon.table.Install(wagon.folder.Path("staged"), "kuid_12_1_0", true,
                                            nullptr, error))
                << error;
        }
        wagon.MakeCopy("trash/kuid_12_1_0.7", "a user's", "-");
        EXPECT_EQ(wagon.table.TidyTrash().removed, 2);
        EXPECT_EQ(Names(wagon, "trash"), std::vector<std::string>{"kuid_12_1_0"});
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "one");
        if (delete_) continue;
        // A repair that needs the asset's folder takes back that copy.
        wagon.Remove("local/kuid_12_1_0");
        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_FALSE(repairs[0].failed) << repairs[0].text;
        EXPECT_EQ(wagon.Notes("local/kuid_12_1_0"), "one");
    }
}

// A store restored from before the wagon was installed, while it is open for editing: the
// start adopts the installed folder and its edit copy as its open edit, and keeps in the
// trash what it cannot adopt, each with the reason in the start's log.
TEST(AssetTableAdoption, ARestoredStoreKeepsTheOpenEdit) {
    WagonTable wagon;
    ASSERT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/notes.txt"), "edited");
    wagon.MakeCopy("local/zz_second", "second", "<kuid:12:1>");
    wagon.MakeCopy("editing/no_config", "notes", "-");
    TableChange forget;
    forget.forget.push_back(kWagon);
    WriteToStore(wagon, forget);

    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    table.FinishSavedChanges();
    const std::vector<std::string> local = table.RecoverLocalFolders();
    const std::vector<std::string> editing = table.RecoverEditingFolders();
    const std::optional<AssetRecord> record = table.Find(kWagon);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->location, "local");
    EXPECT_EQ(record->folder, "wagon");
    EXPECT_TRUE(record->editing);
    EXPECT_EQ(wagon.Notes("editing/wagon"), "edited");
    EXPECT_EQ(wagon.Notes("local/wagon"), "one");
    EXPECT_EQ(wagon.Notes("trash/zz_second.unadopted"), "second");
    EXPECT_EQ(wagon.Notes("trash/no_config-edited.unadopted"), "notes");
    const std::string path = wagon.folder.Path(WagonTable::UserData(""));
    EXPECT_NE(std::find(local.begin(), local.end(),
                        path +
                            "local/zz_second named by no asset (its config names <kuid:12:1> "
                            "\"\", whose folder is " +
                            path + "local/wagon), kept as " + path +
                            "trash/zz_second.unadopted until you remove it: no trim or repair "
                            "gives it up"),
              local.end())
        << ::testing::PrintToString(local);
    EXPECT_NE(std::find(editing.begin(), editing.end(),
                        path + "editing/wagon named by no asset: <kuid:12:1> \"\" is open for "
                               "editing again, with this edit copy"),
              editing.end())
        << ::testing::PrintToString(editing);
    EXPECT_NE(std::find(editing.begin(), editing.end(),
                        path + "editing/no_config open for editing by no asset (" + path +
                            "editing/no_config holds neither config.chump nor config.txt), "
                            "kept as " +
                            path +
                            "trash/no_config-edited.unadopted until you remove it: no trim or "
                            "repair gives it up"),
              editing.end())
        << ::testing::PrintToString(editing);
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

// A repair whose copy cannot take the missing folder's place says so and what to do, in the
// database's log too: the record stays as it was, the copy in the trash, and no step is
// kept; the next repair, once the cause is mended as the entry says, brings the copy back.
TEST(AssetTableRepair, ARepairThatCannotPutTheCopyBackSaysWhatHappens) {
    WagonTable wagon;
    wagon.MakeCopy("trash/kuid_12_1_0", "small one", "<kuid:12:1>");
    wagon.Remove("local/wagon");
    const std::string copy = wagon.folder.Path(WagonTable::UserData("trash/kuid_12_1_0"));
    const std::string missing = wagon.folder.Path(WagonTable::UserData("local/wagon"));
    {
        const FailingRenames failing("trash/kuid_12_1_0");
        const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_TRUE(repairs[0].failed);
        EXPECT_EQ(repairs[0].text, "The asset's folder " + missing +
                                       " is missing and cannot be restored from " + copy + ": " +
                                       copy + " could not be renamed to " + missing +
                                       ": Permission denied. The asset's record is as it was "
                                       "and the copy stays in the trash; run chmod -R u+rwx '" +
                                       copy + "', then run repairdatabase again.");
        EXPECT_NE(StartLog(wagon).find("repair of <kuid:12:1>: " + repairs[0].text + "\n"),
                  std::string::npos)
            << StartLog(wagon);
        EXPECT_TRUE(Stored(wagon).changes.empty());
        EXPECT_EQ(wagon.Notes("trash/kuid_12_1_0"), "small one");
    }
    const std::vector<AssetTable::Repair> repairs = wagon.table.RepairFolders();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_FALSE(repairs[0].failed) << repairs[0].text;
    EXPECT_EQ(wagon.Notes("local/wagon"), "small one");
}

} // namespace
