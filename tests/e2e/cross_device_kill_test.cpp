// What a kill leaves of a move across file systems: one folder of UserData (the trash, or
// the edit copies) lies as on another file system (the script's "cross-device"), so the
// daemon's moves into and out of it fall back to copies, and the daemon is killed at each
// point of the first such move of a change (kill_point.h), then started again, the other
// file system still there. The change must then be undone or finished as its record says:
// one whole copy of the asset where the record puts it, nothing kept under a name of its own
// (".unadopted") or set aside, no step left owed (the next change warns of none), a start
// log that names nothing as a stranger's, and a repair with nothing to mend.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "asset_copies.h"
#include "hand_started_daemon.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::kAssetKuid;
using e2e::kAssetSeed;
using e2e::kCleanRun;
using e2e::kRepairingLine;
using e2e::ToolResult;
using Content = e2e::AssetContent;

const Content kOld = {"old", "Old shed", {{"a.txt", "old a"}, {"art/b.txt", "old b"}}};
const Content kNew = {"new", "New shed", {{"a.txt", "new a"}, {"c.txt", "new c"}}};
const Content kEdited = {"edited", "Edited shed", {{"a.txt", "edited a"}, {"d.txt", "edited d"}}};
const Content kOlder = {"older", "Older shed", {{"e.txt", "older e"}}};

std::string LabelOf(const fs::path& folder) {
    return e2e::LabelOf(folder, {&kOld, &kNew, &kEdited, &kOlder});
}

// Every point of a move across file systems, in the order a move passes them.
const char* const kPoints[] = {"crossing-begun", "crossing-copied", "crossing-placed",
                               "crossing-source-renamed", "crossing-source-removed"};

enum class Start {
    kInstalled,     // the old content installed
    kOpenForEdit,   // and open for editing, its edit copy holding the edited content
    kFolderMissing, // installed, its folder removed by hand, the trash holding the older copy
};

// A change whose first move crosses file systems, and the state the asset must be in after
// a kill at any point of that move: its installed content (none: deleted), its edit copy
// (none: not open for editing), and the whole copies the trash holds, nothing else.
struct Change {
    const char* what;  // the name of its test
    const char* place; // the folder of UserData on another file system
    Start start;
    std::vector<std::string> command; // "<source>": the new content's folder
    const Content* installed;
    const Content* edits;
    std::multiset<std::string> trash;
};

class CrossDeviceKillE2E : public testing::Test {
  protected:
    CrossDeviceKillE2E() {
        // A daemon the kill point missed would otherwise end by itself while a test waits.
        install_.SetEnv("KAVDAEMON_IDLE_MS", "600000");
        e2e::WriteContent(source_, kAssetKuid, kNew);
    }

    std::vector<std::string> Command(const Change& change) const {
        std::vector<std::string> command = change.command;
        for (std::string& arg : command) {
            if (arg == "<source>") arg = source_.string();
        }
        return command;
    }

    // Starts the daemon by hand with the script (the other file system, and a kill point
    // when given); whether it serves.
    bool StartDaemon(const Change& change, const std::string& killAfter = "") {
        std::string script = std::string("cross-device \"") + change.place + "\"\n";
        if (!killAfter.empty()) script += "kill-after \"" + killAfter + "\"\n";
        install_.SetDaemonScript(script);
        daemon_ = std::make_unique<e2e::HandStartedDaemon>(install_);
        return daemon_->Ready();
    }

    // The database the change starts from, made once and kept aside, then put in place for
    // each kill.
    void Prepare(const Change& change) {
        daemon_.reset();
        ASSERT_TRUE(install_.StopDaemon());
        fs::remove_all(userData_);
        if (fs::exists(start_)) {
            fs::copy(start_, userData_, fs::copy_options::recursive);
            return;
        }
        install_.SetDaemonScript(kAssetSeed);
        ASSERT_EQ(
            install_.Run({change.start == Start::kOpenForEdit ? "edit" : "status", kAssetKuid})
                .exitCode,
            0);
        ASSERT_TRUE(install_.StopDaemon());
        e2e::WriteContent(install_.UserData("local/kuid_12_1_0"), kAssetKuid, kOld);
        if (change.start == Start::kOpenForEdit)
            e2e::WriteContent(install_.UserData("editing/kuid_12_1_0"), kAssetKuid, kEdited);
        if (change.start == Start::kFolderMissing) {
            fs::remove_all(install_.UserData("local/kuid_12_1_0"));
            e2e::WriteContent(install_.UserData("trash/kuid_12_1_0"), kAssetKuid, kOlder);
        }
        fs::copy(userData_, start_, fs::copy_options::recursive);
    }

    // Runs the change under a daemon killed at the point.
    void KillAt(const Change& change, const std::string& point) {
        ASSERT_TRUE(StartDaemon(change, point));
        const ToolResult killed = install_.Run(Command(change));
        EXPECT_NE(killed.exitCode, 0) << killed.out;
        EXPECT_TRUE(daemon_->End()) << "the daemon was not killed";
    }

    // The daemon started again: the asset as the change says, every folder a whole copy
    // under a copy's name, and nothing in the start log taken for a stranger's or failed.
    void CheckState(const Change& change) {
        ASSERT_TRUE(StartDaemon(change));
        const ToolResult status = install_.Run({"status", kAssetKuid});
        const std::vector<fs::path> local = e2e::Entries(install_.UserData("local"));
        const std::vector<fs::path> editing = e2e::Entries(install_.UserData("editing"));
        if (!change.installed) {
            EXPECT_EQ(status.out, std::string("- ") + kAssetKuid + " : Unknown AssetID.\n" +
                                      "OK (1 Errors, 0 Warnings)\n");
            EXPECT_TRUE(local.empty());
        } else {
            EXPECT_NE(status.out.find(" : " + change.installed->username + "\n"), std::string::npos)
                << status.out;
            ASSERT_EQ(local.size(), 1u);
            EXPECT_EQ(local[0].filename(), "kuid_12_1_0");
            EXPECT_EQ(LabelOf(local[0]), change.installed->label);
        }
        ASSERT_EQ(editing.size(), change.edits ? 1u : 0u);
        if (change.edits) {
            EXPECT_EQ(LabelOf(editing[0]), change.edits->label);
        }
        std::multiset<std::string> trash;
        for (const char* place : {"local", "editing", "trash"}) {
            for (const fs::path& entry : e2e::Entries(install_.UserData(place))) {
                EXPECT_NE(LabelOf(entry), "") << entry;
                EXPECT_FALSE(e2e::IsSetAsideName(entry.filename().string())) << entry;
                if (std::string(place) == "trash") trash.insert(LabelOf(entry));
            }
        }
        EXPECT_EQ(trash, change.trash);
        EXPECT_TRUE(e2e::Entries(install_.UserData("installing")).empty());
        const std::string log = e2e::ReadText(install_.UserData("kavdaemon.log"));
        for (const char* untrue :
             {"no change made", "unadopted", "could not", "The database keeps"})
            EXPECT_EQ(log.find(untrue), std::string::npos) << log;
    }

    // No step is left owed and nothing needs mending: a repair says so, and the next
    // change, across the file systems again, warns of nothing.
    void CheckLaterChanges(const Change& change) {
        EXPECT_EQ(install_.Run({"repairdatabase"}).out, std::string(kRepairingLine) + kCleanRun);
        const ToolResult next = change.installed
                                    ? install_.Run({"delete", kAssetKuid})
                                    : install_.Run({"installfrompath", source_.string()});
        EXPECT_EQ(next.exitCode, 0) << next.out;
        EXPECT_NE(next.out.find(kCleanRun), std::string::npos) << next.out;
        daemon_.reset();
    }

    e2e::Installation install_;
    const fs::path source_ = install_.FilesFolder() / "NewShed";
    const fs::path start_ = install_.FilesFolder() / "start";
    const fs::path userData_ = install_.Root() / "UserData";
    std::unique_ptr<e2e::HandStartedDaemon> daemon_;
};

// Before its save a change is undone: the source of its move stays the asset's folder until
// it is renamed for removal, the copy from then on. Once saved it is finished: the copy is
// put in place and the source given up.
const Change kChanges[] = {
    {"deletion", "trash", Start::kInstalled, {"delete", kAssetKuid}, &kOld, nullptr, {}},
    // The new folder goes into "local" from the staging folder, on the same file system; the
    // old one into the trash.
    {"install_over",
     "trash",
     Start::kInstalled,
     {"installfrompath", "<source>"},
     &kOld,
     nullptr,
     {}},
    // The installed folder is set aside within "local"; the edit copy crosses into it.
    {"commit", "editing", Start::kOpenForEdit, {"commit", kAssetKuid}, &kOld, &kEdited, {}},
    // Saved, the deletion keeps the folder set aside in the trash, then the edits, which cross.
    {"deletion_of_edits",
     "editing",
     Start::kOpenForEdit,
     {"delete", kAssetKuid},
     nullptr,
     nullptr,
     {"old", "edited"}},
    {"repair_put_back", "trash", Start::kFolderMissing, {"repairdatabase"}, &kOlder, nullptr, {}},
};

class CrossDeviceChangeE2E : public CrossDeviceKillE2E, public testing::WithParamInterface<int> {};

TEST_P(CrossDeviceChangeE2E, AKillAtEachPointOfAMoveAcrossFileSystemsLeavesOneWholeCopy) {
    const Change& change = kChanges[GetParam()];
    for (const char* point : kPoints) {
        SCOPED_TRACE(point);
        Prepare(change);
        if (HasFatalFailure()) return;
        KillAt(change, point);
        CheckState(change);
        if (HasFatalFailure()) return;
        CheckLaterChanges(change);
    }
}

std::string ChangeName(const testing::TestParamInfo<int>& info) {
    return kChanges[info.param].what;
}

INSTANTIATE_TEST_SUITE_P(EveryChange, CrossDeviceChangeE2E,
                         testing::Range(0, static_cast<int>(std::size(kChanges))), ChangeName);

// A start that undoes a move across file systems moves the asset's folder back across them:
// killed in turn at each point of that copy, the next start still finds the asset whole.
TEST_F(CrossDeviceKillE2E, AKillWhileAStartMovesTheFolderBackLeavesOneWholeCopy) {
    const Change& deletion = kChanges[0];
    for (const char* point : kPoints) {
        SCOPED_TRACE(point);
        Prepare(deletion);
        if (HasFatalFailure()) return;
        KillAt(deletion, "crossing-source-removed");
        EXPECT_FALSE(StartDaemon(deletion, point)) << "the start was not killed";
        daemon_.reset();
        CheckState(deletion);
        if (HasFatalFailure()) return;
        CheckLaterChanges(deletion);
    }
}

} // namespace
