// What a kill leaves, seen through the installed tool: the daemon is killed by its scripted
// kill point after each step of an install over an asset, a deletion, a commit and a revert
// in turn, and inside the removal of a folder given up, then started again (by hand, as
// the next command would start it, without the tool's wait). The asset must then be
// installed with one whole copy (old or new, told by its files) or deleted, never a record
// without its folder; no copy of its content may be lost (each is installed, open for
// editing or in the trash); and a repair, a deletion and an install must work afterwards;
// no folder may be a part of a copy or bear a set-aside name. Also: a record whose
// folder is gone is mended by repairdatabase, from a whole copy in the trash or by
// forgetting the asset, and a folder of someone else's files in the trash is never taken
// for it nor deleted. The asset lies under the folder name the daemon gives it
// ("kuid_12_1_0"), which is also the name of its copies' family in the trash, and the trash
// is checked after a repair has trimmed it: a kill never costs the copies the trash kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "asset_copies.h"
#include "hand_started_daemon.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const char kKuid[] = "<kuid:12:1>";
const char kClean[] = "OK (0 Errors, 0 Warnings)\n";
const char kRepairing[] = "Repairing asset database (this may take some time)\n";

// The installed asset, seeded under the folder name an install gives it, which is the name
// its copies take in the trash.
const char kSeed[] = R"(assets
{
  0
  {
    folder "kuid_12_1_0"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Old shed"
    }
    files
    {
      0 { name "a.txt" text "old a" }
      1 { name "b.txt" text "old b" }
    }
  }
}
)";

using Content = e2e::AssetContent;
using e2e::Entries;
using e2e::ReadText;

const Content kOld = {"old", "Old shed", {{"a.txt", "old a"}, {"b.txt", "old b"}}};
const Content kNew = {"new", "New shed", {{"a.txt", "new a"}, {"c.txt", "new c"}}};
const Content kEdited = {"edited", "Edited shed", {{"a.txt", "edited a"}, {"d.txt", "edited d"}}};
// Copies an earlier run left in the trash, under the names the asset's copies take there.
const Content kOlder = {"older", "Older shed", {{"e.txt", "older e"}}};
const Content kOlderEdits = {"older edits", "Older edits", {{"f.txt", "older f"}}};
// A copy a later run kept beside kOlder, under the next number.
const Content kLater = {"later", "Later shed", {{"g.txt", "later g"}}};

void WriteContent(const fs::path& folder, const Content& content) {
    e2e::WriteContent(folder, kKuid, content);
}

// The label of the content folder holds, whole and nothing else; empty when it holds none.
std::string LabelOf(const fs::path& folder) {
    return e2e::LabelOf(folder, {&kOld, &kNew, &kEdited, &kOlder, &kOlderEdits, &kLater});
}

// What the asset must be once the daemon killed after the step has started again, and
// the contents that must each be found once under UserData. The start-up repair deletes
// nothing, so the copies an earlier run left in the trash are there until the step that
// moves a copy of the same family into the trash pushes them out.
struct Outcome {
    std::string step;
    const Content* installed; // nullptr: deleted
    bool editing;
    std::vector<const Content*> kept;
};

class DaemonKillE2E : public testing::Test {
  protected:
    DaemonKillE2E() {
        // A daemon the kill point missed would otherwise end by itself while a test waits.
        install_.SetEnv("KAVDAEMON_IDLE_MS", "600000");
        WriteContent(source_, kNew);
    }

    fs::path UserData(const std::string& relative = "") const {
        return install_.Root() / "UserData" / relative;
    }

    ToolResult Run(const std::vector<std::string>& args) {
        const ToolResult result = install_.Run(args);
        EXPECT_FALSE(result.timedOut) << args[0];
        return result;
    }

    // A fresh database: the old content installed, open for editing, its edit copy holding
    // the edited content, and copies an earlier run left in the trash.
    // Starts the daemon by hand (e2e/hand_started_daemon.h), as the next command would.
    void StartDaemon() {
        daemon_ = std::make_unique<e2e::HandStartedDaemon>(install_);
        ASSERT_TRUE(daemon_->Ready());
    }
    void StopDaemon() {
        daemon_.reset();
        ASSERT_TRUE(install_.StopDaemon());
    }

    void Prepare() {
        StopDaemon();
        fs::remove_all(UserData());
        install_.SetDaemonScript(kSeed);
        StartDaemon();
        ASSERT_EQ(Run({"edit", kKuid}).exitCode, 0);
        WriteContent(UserData("editing/kuid_12_1_0"), kEdited);
        WriteContent(UserData("trash/kuid_12_1_0"), kOlder);
        WriteContent(UserData("trash/kuid_12_1_0-edited"), kOlderEdits);
        StopDaemon();
    }

    // Runs the command under a daemon killed after step; the daemons started from then on
    // have no script.
    void KillAfter(const std::string& step, const std::vector<std::string>& command) {
        install_.SetDaemonScript("kill-after \"" + step + "\"\n");
        StartDaemon();
        const ToolResult killed = Run(command);
        EXPECT_NE(killed.exitCode, 0) << killed.out;
        EXPECT_TRUE(daemon_->End()) << "the daemon was not killed";
        install_.SetEnv("KAVDAEMON_SCRIPT", "");
    }

    // The labels of every folder under local, editing and trash.
    std::multiset<std::string> Kept() const {
        std::multiset<std::string> labels;
        for (const char* place : {"local", "editing", "trash"}) {
            for (const fs::path& entry : Entries(UserData(place)))
                labels.insert(LabelOf(entry));
        }
        return labels;
    }

    // No folder under local, editing or trash is a part of a copy, nor any other folder
    // than a whole copy: nothing bears the name of a folder set aside or given up.
    void ExpectEveryFolderWhole() const {
        for (const char* place : {"local", "editing", "trash"}) {
            for (const fs::path& entry : Entries(UserData(place))) {
                EXPECT_NE(LabelOf(entry), "") << entry;
                EXPECT_FALSE(e2e::IsSetAsideName(entry.filename().string())) << entry;
            }
        }
    }

    // The daemon started again after the kill, its start-up repair done: the asset as the
    // outcome says.
    void CheckOutcome(const Outcome& outcome) {
        StartDaemon();
        const ToolResult status = Run({"status", kKuid});
        const std::vector<fs::path> local = Entries(UserData("local"));
        const std::vector<fs::path> editing = Entries(UserData("editing"));
        if (!outcome.installed) {
            EXPECT_EQ(status.out, std::string("- ") + kKuid + " : Unknown AssetID.\n" +
                                      "OK (1 Errors, 0 Warnings)\n");
            EXPECT_TRUE(local.empty());
        } else {
            const std::string flags = outcome.editing ? "EI" : "eI";
            EXPECT_EQ(status.out.rfind(std::string("+ ") + kKuid + " : " + flags, 0), 0u)
                << status.out;
            EXPECT_NE(status.out.find(" : " + outcome.installed->username + "\n"),
                      std::string::npos)
                << status.out;
            ASSERT_EQ(local.size(), 1u);
            EXPECT_EQ(LabelOf(local[0]), outcome.installed->label);
            // An asset open for editing is printed from its edit copy.
            const ToolResult printed = Run({"printconfig", kKuid});
            EXPECT_EQ(printed.exitCode, 0) << printed.out;
            const Content& shown = outcome.editing ? kEdited : *outcome.installed;
            EXPECT_NE(printed.out.find(shown.username), std::string::npos) << printed.out;
        }
        ASSERT_EQ(editing.size(), outcome.editing ? 1u : 0u);
        if (outcome.editing) {
            EXPECT_EQ(LabelOf(editing[0]), "edited");
        }
        ExpectKept(outcome.kept);
        ExpectEveryFolderWhole();
    }

    // Each content is found once under local, editing and trash.
    void ExpectKept(const std::vector<const Content*>& kept) const {
        const std::multiset<std::string> labels = Kept();
        for (const Content* content : kept) {
            EXPECT_EQ(labels.count(content->label), 1u) << content->label;
        }
    }

    // Whatever the kill left, the repair finds nothing to mend and its trimming of the trash
    // keeps every copy the outcome keeps, and the asset can be deleted and installed again.
    void CheckLaterChanges(const Outcome& outcome) {
        const ToolResult repaired = Run({"repairdatabase"});
        EXPECT_EQ(repaired.out, std::string(kRepairing) + kClean);
        EXPECT_EQ(repaired.exitCode, 0);
        ExpectKept(outcome.kept);
        if (outcome.installed) {
            const ToolResult deleted = Run({"delete", kKuid});
            EXPECT_EQ(deleted.exitCode, 0) << deleted.out;
        }
        const ToolResult installed = Run({"installfrompath", source_.string()});
        EXPECT_EQ(installed.exitCode, 0) << installed.out;
        const std::vector<fs::path> local = Entries(UserData("local"));
        ASSERT_EQ(local.size(), 1u);
        EXPECT_EQ(LabelOf(local[0]), "new");
    }

    // README.md's way back from the trash: the asset's plain name copied out, the asset
    // deleted when it is installed, the copy installed. It must install whole.
    void WalkTheTrash(bool installed, const Content& expected) {
        const fs::path copy = install_.FilesFolder() / "FromTrash";
        fs::remove_all(copy);
        fs::copy(UserData("trash/kuid_12_1_0"), copy, fs::copy_options::recursive);
        EXPECT_EQ(LabelOf(copy), expected.label);
        if (installed) {
            EXPECT_EQ(Run({"delete", kKuid}).exitCode, 0);
        }
        const ToolResult reinstalled = Run({"installfrompath", copy.string()});
        EXPECT_EQ(reinstalled.out, std::string("+ ") + kKuid + " : Installed.\n" + kClean);
        const std::vector<fs::path> local = Entries(UserData("local"));
        ASSERT_EQ(local.size(), 1u);
        EXPECT_EQ(LabelOf(local[0]), expected.label);
    }

    void KillEachStep(const std::vector<std::string>& command,
                      const std::vector<Outcome>& outcomes) {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(outcome.step);
            Prepare();
            if (HasFatalFailure()) return;
            KillAfter(outcome.step, command);
            CheckOutcome(outcome);
            CheckLaterChanges(outcome);
        }
    }

    Installation install_;
    const fs::path source_ = install_.FilesFolder() / "NewShed";
    std::unique_ptr<e2e::HandStartedDaemon> daemon_;
};

TEST_F(DaemonKillE2E, AnInstallOverAnAssetLeavesTheOldOrTheNewCopyWhole) {
    KillEachStep(
        {"installfrompath", source_.string()},
        {
            // Before the save, the install is undone from its record: the new folder it placed
            // is given up (its source, the user's, is whole), the asset is as it was.
            {"install-over-placed", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
            {"install-over-set-aside", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
            // Once saved, the install is finished as it would have been: the copy replaced
            // and its edits take the places of the earlier copies in the trash.
            {"install-over-saved", &kNew, false, {&kOld, &kNew, &kEdited}},
            {"install-over-trashed", &kNew, false, {&kOld, &kNew, &kEdited}},
            {"install-over-edits-trashed", &kNew, false, {&kOld, &kNew, &kEdited}},
        });
}

TEST_F(DaemonKillE2E, ADeletionLeavesTheAssetWholeOrDeletedWithItsCopiesInTheTrash) {
    KillEachStep({"delete", kKuid},
                 {
                     {"delete-set-aside", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
                     {"delete-saved", nullptr, false, {&kOld, &kEdited}},
                     {"delete-trashed", nullptr, false, {&kOld, &kEdited}},
                     {"delete-edits-trashed", nullptr, false, {&kOld, &kEdited}},
                 });
}

// A commit deletes the installed copy it replaces once it is saved, also when a kill comes
// between the save and the deletion; a kill before the save leaves the asset as it was.
// The copies the trash held stay.
TEST_F(DaemonKillE2E, ACommitLeavesTheOldCopyWithItsEditsOrTheCommittedOne) {
    KillEachStep({"commit", kKuid},
                 {
                     {"commit-set-aside", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
                     {"commit-moved", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
                     {"commit-saved", &kEdited, false, {&kEdited, &kOlder, &kOlderEdits}},
                 });
}

// A revert deletes the edits once it is saved, also when a kill comes between the save and
// the deletion; a kill before the save leaves them open. The edits the trash kept stay.
TEST_F(DaemonKillE2E, ARevertLeavesTheEditsOpenOrKeptInTheTrash) {
    KillEachStep({"revert", kKuid},
                 {
                     {"revert-set-aside", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
                     {"revert-saved", &kOld, false, {&kOld, &kOlder, &kOlderEdits}},
                 });
}

// A kill inside the removal of a folder given up, once part of its files are gone: the
// installed copy a commit replaced, the edits a revert discards, and an older copy that the
// trash's trimming pushes out, for a deletion, an install over the asset and a repair. The
// next start finishes the removal, so no part of a folder is left under a copy's name;
// the repair finds nothing to mend and keeps the one whole earlier copy, and the trash
// walk of README.md (copy the plain name out, install it) installs that copy whole.
TEST_F(DaemonKillE2E, AKillInsideARemovalLeavesOnlyWholeCopies) {
    const struct {
        std::vector<std::string> command;
        bool laterInTrash; // kLater lies in the trash beside kOlder, as kuid_12_1_0.2
        Outcome outcome;
        const Content* walked; // what the trash then holds as kuid_12_1_0
    } cases[] = {
        {{"commit", kKuid},
         false,
         {"commit-removing", &kEdited, false, {&kEdited, &kOlder, &kOlderEdits}},
         &kOlder},
        {{"revert", kKuid},
         false,
         {"revert-removing", &kOld, false, {&kOld, &kOlder, &kOlderEdits}},
         &kOlder},
        {{"delete", kKuid}, false, {"trim-removing", nullptr, false, {&kOld, &kEdited}}, &kOld},
        {{"installfrompath", source_.string()},
         false,
         {"trim-removing", &kNew, false, {&kOld, &kNew, &kEdited}},
         &kOld},
        // Of kuid_12_1_0 and kuid_12_1_0.2 the trimming keeps the plain name, the newest by
        // the trash's one rule (every move leaves the copy it kept there).
        {{"repairdatabase"},
         true,
         {"trim-removing", &kOld, true, {&kOld, &kEdited, &kOlder, &kOlderEdits}},
         &kOlder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        Prepare();
        if (HasFatalFailure()) return;
        if (c.laterInTrash) WriteContent(UserData("trash/kuid_12_1_0.2"), kLater);
        KillAfter(c.outcome.step, c.command);
        CheckOutcome(c.outcome);
        const ToolResult repaired = Run({"repairdatabase"});
        EXPECT_EQ(repaired.out, std::string(kRepairing) + kClean);
        ExpectEveryFolderWhole();
        WalkTheTrash(c.outcome.installed != nullptr, *c.walked);
    }
}

// An edit killed once its copy is made, before the record is saved, leaves a copy cut
// short, which the next start removes; one killed after the save is finished, the copy in
// its place. Either way the edits kept in the trash earlier stay, after a repair too.
TEST_F(DaemonKillE2E, AnEditCutShortLeavesTheEditsKeptEarlier) {
    for (const char* step : {"edit-copied", "edit-saved", "edit-renamed"}) {
        SCOPED_TRACE(step);
        StopDaemon();
        fs::remove_all(UserData());
        install_.SetDaemonScript(kSeed);
        StartDaemon();
        ASSERT_EQ(Run({"status", kKuid}).exitCode, 0);
        StopDaemon();
        WriteContent(UserData("trash/kuid_12_1_0-edited"), kOlderEdits);

        KillAfter(step, {"edit", kKuid});
        StartDaemon();
        const bool saved = std::string(step) != "edit-copied";
        const ToolResult status = Run({"status", kKuid});
        EXPECT_EQ(status.out.rfind(std::string("+ ") + kKuid + (saved ? " : EI" : " : eI"), 0), 0u)
            << status.out;
        const ToolResult repaired = Run({"repairdatabase"});
        EXPECT_EQ(repaired.out, std::string(kRepairing) + kClean);
        EXPECT_EQ(Kept().count("older edits"), 1u);
        ExpectEveryFolderWhole();

        EXPECT_EQ(Run({"edit", kKuid}).exitCode, 0);
        const std::vector<fs::path> editing = Entries(UserData("editing"));
        ASSERT_EQ(editing.size(), 1u);
        EXPECT_EQ(LabelOf(editing[0]), "old");
    }
}

// A first install killed once its folder is in "local", before its record is saved: the
// next start adopts the folder as the asset its config names, and the copies an earlier
// deletion kept in the trash under the same names stay, after a repair too.
TEST_F(DaemonKillE2E, AFirstInstallCutBeforeItIsSavedIsAdopted) {
    install_.SetDaemonScript(kSeed);
    StartDaemon();
    ASSERT_EQ(Run({"delete", kKuid}).exitCode, 0);
    StopDaemon();
    WriteContent(UserData("trash/kuid_12_1_0-edited"), kOlderEdits);

    KillAfter("install-placed", {"installfrompath", source_.string()});
    StartDaemon();
    const ToolResult status = Run({"status", kKuid});
    EXPECT_NE(status.out.find(" : New shed\n"), std::string::npos) << status.out;
    EXPECT_EQ(LabelOf(UserData("local/kuid_12_1_0")), "new");
    EXPECT_NE(ReadText(UserData("kavdaemon.log")).find("is adopted, installed"), std::string::npos);
    const ToolResult repaired = Run({"repairdatabase"});
    EXPECT_EQ(repaired.out, std::string(kRepairing) + kClean);
    ExpectKept({&kNew, &kOld, &kOlderEdits});
    ExpectEveryFolderWhole();
}

// A repair killed once it saved the record that follows the copy it brings back, before the
// copy is in place: the next start finishes the move, so status names what the folder
// holds, and the next repair finds nothing to mend.
TEST_F(DaemonKillE2E, ARepairCutAfterItsSaveIsFinishedAtTheNextStart) {
    install_.SetDaemonScript(kSeed);
    StartDaemon();
    ASSERT_EQ(Run({"status", kKuid}).exitCode, 0);
    StopDaemon();
    fs::remove_all(UserData("local/kuid_12_1_0"));
    WriteContent(UserData("trash/kuid_12_1_0"), kOlder);

    KillAfter("repair-saved", {"repairdatabase"});
    StartDaemon();
    EXPECT_NE(Run({"status", kKuid}).out.find(" : Older shed\n"), std::string::npos);
    EXPECT_EQ(LabelOf(UserData("local/kuid_12_1_0")), "older");
    EXPECT_EQ(Run({"repairdatabase"}).out, std::string(kRepairing) + kClean);
    ExpectEveryFolderWhole();
}

// Records whose folders an older daemon lost: repairdatabase takes a whole copy back from
// the trash and forgets an asset whose trash copy is someone else's folder, saying so for
// each; until then the broken asset refuses changes with that advice, and afterwards both
// can be changed as usual. Nothing of the stranger's folder is taken or deleted.
TEST_F(DaemonKillE2E, RepairdatabaseMendsRecordsWhoseFoldersAreMissing) {
    std::string seed = kSeed;
    seed.insert(seed.rfind('}'), R"(  1
  {
    folder "lamp"
    config
    {
      kuid <kuid:12:2>
      kind "scenery"
      username "Lamp"
    }
  }
)");
    install_.SetDaemonScript(seed);
    ASSERT_EQ(Run({"status", kKuid}).exitCode, 0);
    ASSERT_TRUE(install_.StopDaemon());
    install_.SetEnv("KAVDAEMON_SCRIPT", "");
    fs::rename(UserData("local/kuid_12_1_0"), UserData("trash/kuid_12_1_0"));
    fs::remove_all(UserData("local/lamp"));
    e2e::WriteFile(UserData("trash/kuid_12_2_0/config.txt"),
                   "kuid <kuid:99:2>\nkind \"scenery\"\nusername \"Not mine\"\n");
    e2e::WriteFile(UserData("trash/kuid_12_2_0/theirs.txt"), "their file\n");

    const ToolResult refused = Run({"delete", "<kuid:12:2>"});
    EXPECT_EQ(refused.out, "- <kuid:12:2> : The asset's folder " + UserData("local/lamp").string() +
                               " is missing: repairdatabase mends the asset.\n"
                               "OK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(refused.exitCode, 255);

    const ToolResult repaired = Run({"repairdatabase"});
    EXPECT_EQ(repaired.out,
              std::string(kRepairing) + "! " + kKuid + " : The asset's folder " +
                  UserData("local/kuid_12_1_0").string() +
                  " was missing: an earlier copy of the asset came back from " +
                  UserData("trash/kuid_12_1_0").string() +
                  "; the asset's record already matched that copy.\n" +
                  "! <kuid:12:2> : The asset's folder " + UserData("local/lamp").string() +
                  " is missing and the trash holds no whole copy of it: the asset \"Lamp\" is "
                  "forgotten.\n" +
                  "OK (0 Errors, 2 Warnings)\n");
    EXPECT_EQ(repaired.exitCode, 0);
    EXPECT_EQ(LabelOf(UserData("local/kuid_12_1_0")), "old");
    EXPECT_EQ(ReadText(UserData("trash/kuid_12_2_0/theirs.txt")), "their file\n");

    EXPECT_EQ(Run({"repairdatabase"}).out, std::string(kRepairing) + kClean);
    EXPECT_EQ(Run({"status", "<kuid:12:2>"}).exitCode, 255);
    EXPECT_EQ(Run({"printconfig", kKuid}).exitCode, 0);
    EXPECT_EQ(Run({"delete", kKuid}).exitCode, 0);
    EXPECT_EQ(LabelOf(UserData("trash/kuid_12_1_0")), "old");
    const fs::path lamp = install_.FilesFolder() / "Lamp";
    e2e::WriteFile(lamp / "config.txt", "kuid <kuid:12:2>\nkind \"scenery\"\nusername \"Lamp\"\n");
    const ToolResult reinstalled = Run({"installfrompath", lamp.string()});
    EXPECT_EQ(reinstalled.exitCode, 0) << reinstalled.out;
    EXPECT_EQ(ReadText(UserData("trash/kuid_12_2_0/theirs.txt")), "their file\n");
}

// repairdatabase bringing an earlier copy back from the trash says so, and the asset is
// that copy from then on: status shows its name and flags, not those of the committed copy
// whose folder was lost.
TEST_F(DaemonKillE2E, AnEarlierCopyBroughtBackIsWhatStatusShows) {
    install_.SetDaemonScript(kSeed);
    StartDaemon();
    ASSERT_EQ(Run({"edit", kKuid}).exitCode, 0);
    WriteContent(UserData("editing/kuid_12_1_0"), kEdited);
    ASSERT_EQ(Run({"commit", kKuid}).exitCode, 0);
    EXPECT_EQ(Run({"status", kKuid}).out,
              std::string("+ ") + kKuid + " : eIadLmf : SY;SCEN : Edited shed\n" + kClean);
    StopDaemon();
    install_.SetEnv("KAVDAEMON_SCRIPT", "");
    fs::remove_all(UserData("local/kuid_12_1_0"));
    WriteContent(UserData("trash/kuid_12_1_0"), kOlder);

    StartDaemon();
    const ToolResult repaired = Run({"repairdatabase"});
    EXPECT_EQ(repaired.out, std::string(kRepairing) + "! " + kKuid + " : The asset's folder " +
                                UserData("local/kuid_12_1_0").string() +
                                " was missing: an earlier copy of the asset came back from " +
                                UserData("trash/kuid_12_1_0").string() +
                                "; the asset now has that copy's name and flags.\n" +
                                "OK (0 Errors, 1 Warnings)\n");
    EXPECT_EQ(Run({"status", kKuid}).out,
              std::string("+ ") + kKuid + " : eIadlmf : SY;SCEN : Older shed\n" + kClean);
    EXPECT_EQ(LabelOf(UserData("local/kuid_12_1_0")), "older");
}

} // namespace
