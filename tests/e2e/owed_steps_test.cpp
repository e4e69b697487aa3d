// Folder steps that fail and the trash's order, through the real tool and daemon: a commit or
// a revert whose set-aside folder cannot be removed (a folder of the edit the daemon's user
// may not change) is done with a warning, the step stays owed and is tried again by every
// change and start, and the copy an earlier deletion kept in the trash outlives every
// repair; the copy a deletion or an install over an asset has just kept is the trash's
// newest, whatever numbers the trash holds; the way out a warning prints, run as printed,
// lets the next change finish the step, and a warning names the folder where it is now; a
// copy a failed step still owes never displaces one a later change kept, and that change says
// so; no command takes a folder of the user's in the place a step owes a copy, nor serves it
// as the asset (printconfig, createcdp); an owed move into the trash keeps a folder it finds
// in its place under a name of its own; and a store restored from before an edit keeps the
// edit open. Root passes every permission check, so the tests that need one run the tool and
// its daemon as another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "asset_copies.h"
#include "support/other_user.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const char kWagon[] = "<kuid:414100:1002>";

// An asset folder of the wagon under files/<label>, its notes telling the copy apart.
fs::path WagonFolder(const Installation& install, const std::string& label) {
    const fs::path folder = install.FilesFolder() / label / "asset";
    e2e::WriteFile(folder / "config.txt",
                   std::string("kuid ") + kWagon + "\nkind \"scenery\"\nusername \"Wagon\"\n");
    e2e::WriteFile(folder / "notes.txt", label);
    return folder;
}

std::string Notes(const fs::path& folder) {
    return e2e::ReadText(folder / "notes.txt");
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The issue a user met: the trash keeps the copy a deletion kept; the asset is installed
// again, and an edit of it gets a folder the daemon's user may not change (mode 555 with a
// file in it). The commit after the next edit cannot remove the installed copy it replaced:
// it says so and why, the step stays owed (every later change and start tries it, and says
// so while it fails), and a repair keeps the trash's copy. Once the folder is writable, the
// next start finishes the step. A revert whose edit copy holds a folder of mode 000 does the
// same, and a later revert of the asset still gives its edit copy up.
TEST(OwedStepsE2E, AStepThatFailsIsToldAndOwedAndTheTrashKeepsItsCopy) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path first = WagonFolder(install, "first");
    const fs::path second = WagonFolder(install, "second");
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    const fs::path copy = install.UserData("editing/kuid_414100_1002_0");
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            const auto run = [&](const std::vector<std::string>& args) {
                all += install.Run(args).out + '\x1e';
            };
            run({"installfrompath", first.parent_path().string()});
            run({"delete", kWagon});
            run({"installfrompath", second.parent_path().string()});
            run({"edit", kWagon});
            fs::create_directory(copy / "ro");
            e2e::WriteFile(copy / "ro" / "f.txt", "f\n");
            fs::permissions(copy / "ro", fs::perms(0555));
            run({"commit", kWagon});
            run({"edit", kWagon});
            run({"commit", kWagon}); // 7: the installed copy with ro cannot be removed
            run({"edit", kWagon});
            run({"commit", kWagon}); // 9: the step is tried again, and still fails
            run({"closekavdaemon"});
            run({"status", kWagon});
            run({"repairdatabase"}); // 12
            run({"edit", kWagon});
            fs::create_directory(copy / "locked");
            fs::permissions(copy / "locked", fs::perms::none);
            run({"revert", kWagon}); // 14: the edit copy with locked cannot be removed
            run({"edit", kWagon});
            run({"revert", kWagon}); // 16: gives its copy up, and tells of the owed steps
            for (const auto& entry : fs::recursive_directory_iterator(
                     install.UserData(""), fs::directory_options::skip_permission_denied)) {
                std::error_code ignored;
                if (entry.is_directory(ignored))
                    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add,
                                    ignored);
            }
            run({"closekavdaemon"});
            run({"status", kWagon});
            run({"closekavdaemon"});
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = test_support::AnswerRecords(*answers);
    ASSERT_EQ(said.size(), 19u) << *answers;
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 12u, 14u})
        EXPECT_NE(said[i].find("OK (0 Errors"), std::string::npos) << i << ": " << said[i];
    const std::string owed =
        "! <kuid:414100:1002> : commit of <kuid:414100:1002>: " +
        install.UserData("local/kuid_414100_1002_0.replaced.deleting").string() +
        " could not be removed: Permission denied. The database keeps this step and tries it "
        "again at every change and start";
    EXPECT_NE(said[6].find(owed), std::string::npos) << said[6];
    EXPECT_NE(said[6].find("OK (0 Errors, 1 Warnings)"), std::string::npos) << said[6];
    // The commit opens the asset for editing, then commits it: each tries the step, and the
    // command tells it once.
    const auto told = [&](const std::string& answer) {
        size_t count = 0;
        for (size_t at = answer.find(owed); at != std::string::npos; at = answer.find(owed, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(told(said[7]), 1u) << said[7];
    EXPECT_EQ(told(said[8]), 1u) << said[8];
    EXPECT_NE(said[8].find("OK (0 Errors, 1 Warnings)"), std::string::npos) << said[8];
    EXPECT_NE(said[11].find("could not be removed: Permission denied"), std::string::npos)
        << said[11];
    EXPECT_NE(
        said[13].find("revert of <kuid:414100:1002>: " +
                      install.UserData("editing/kuid_414100_1002_0.reverting.deleting").string() +
                      " could not be removed"),
        std::string::npos)
        << said[13];
    EXPECT_NE(said[15].find("OK (0 Errors, 2 Warnings)"), std::string::npos) << said[15];

    // The copy the deletion kept outlived the repair; once writable, every part left of the
    // owed removals went at the next start.
    EXPECT_EQ(Names(install.UserData("trash")), std::vector<std::string>{"kuid_414100_1002_0"});
    EXPECT_EQ(Notes(install.UserData("trash/kuid_414100_1002_0")), "first");
    EXPECT_EQ(Names(install.UserData("local")), std::vector<std::string>{"kuid_414100_1002_0"});
    EXPECT_EQ(Names(install.UserData("editing")), std::vector<std::string>{});
    EXPECT_EQ(said[17].rfind("+ <kuid:414100:1002> : ", 0), 0u) << said[17];
}

// An older copy beyond a gap in the numbers (as an earlier daemon or a user's own `mv` left
// it) never outranks the copy a deletion or an install over the asset has just kept: the
// repair keeps the copy just kept, under the plain name, and gives the older one up.
TEST(TrashOrderE2E, TheCopyJustKeptOutlivesAnOlderOneBeyondAGap) {
    for (const bool delete_ : {true, false}) {
        SCOPED_TRACE(delete_ ? "a deletion" : "an install over the asset");
        Installation install;
        ASSERT_EQ(install.Run({"authors"}).exitCode, 0);
        const fs::path older = install.UserData("trash/kuid_414100_1002_0.3");
        e2e::WriteFile(older / "config.txt", std::string("kuid ") + kWagon + "\n");
        e2e::WriteFile(older / "notes.txt", "older");
        const fs::path b = WagonFolder(install, "b");
        ASSERT_EQ(install.Run({"installfrompath", b.parent_path().string()}).out,
                  "+ <kuid:414100:1002> : Installed.\n" + kNoErrors);
        if (delete_) {
            EXPECT_EQ(install.Run({"delete", kWagon}).exitCode, 0);
        } else {
            const fs::path c = WagonFolder(install, "c");
            EXPECT_EQ(install.Run({"installfrompath", c.parent_path().string()}).exitCode, 0);
        }
        const ToolResult repaired = install.Run({"repairdatabase"});
        EXPECT_EQ(repaired.exitCode, 0) << repaired.out;
        EXPECT_EQ(Names(install.UserData("trash")), std::vector<std::string>{"kuid_414100_1002_0"});
        EXPECT_EQ(Notes(install.UserData("trash/kuid_414100_1002_0")), "b");
        EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    }
}

// A store restored from before an install and edit: the start adopts the installed folder,
// and the edit copy as its open edit, with what the edit held.
TEST(RestoredStoreE2E, AnOpenEditStaysOpen) {
    Installation install;
    ASSERT_EQ(install.Run({"authors"}).exitCode, 0);
    ASSERT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    const fs::path table = install.UserData("kavtable.db");
    const fs::path backup = install.FilesFolder() / "kavtable.db";
    fs::copy_file(table, backup);
    const fs::path wagon = WagonFolder(install, "wagon");
    ASSERT_EQ(install.Run({"installfrompath", wagon.parent_path().string()}).exitCode, 0);
    ASSERT_EQ(install.Run({"edit", kWagon}).exitCode, 0);
    e2e::WriteFile(install.UserData("editing/kuid_414100_1002_0/notes.txt"), "edited");
    ASSERT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    for (const char* ending : {"", "-wal", "-shm"})
        fs::remove(table.string() + ending);
    fs::copy_file(backup, table);

    const ToolResult status = install.Run({"status", kWagon});
    EXPECT_EQ(status.out.rfind(std::string("+ ") + kWagon + " : E", 0), 0u) << status.out;
    EXPECT_EQ(Notes(install.UserData("editing/kuid_414100_1002_0")), "edited");
    EXPECT_EQ(Notes(install.UserData("local/kuid_414100_1002_0")), "wagon");
    EXPECT_EQ(Names(install.UserData("trash")), std::vector<std::string>{});
    const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
    EXPECT_NE(log.find(install.UserData("editing/kuid_414100_1002_0").string() +
                       " named by no asset: <kuid:414100:1002> \"Wagon\" is open for editing "
                       "again, with this edit copy"),
              std::string::npos)
        << log;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// The way out a warning prints: the command after "; run " up to ", and the step finishes.".
std::string WayOut(const std::string& said) {
    const std::string start = "; run ";
    const std::string end = ", and the step finishes.";
    const size_t from = said.find(start);
    const size_t to = said.find(end, from);
    if (from == std::string::npos || to == std::string::npos) return {};
    return said.substr(from + start.size(), to - from - start.size());
}

// A revert whose edit copy holds a folder of each mode cannot give the copy up: the revert
// is done with a warning whose way out, run in a shell as printed, mends it, and the next
// change finishes the step with no warning.
TEST(OwedStepsE2E, ThePrintedWayOutLetsTheNextChangeFinishTheStep) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    for (const fs::perms mode : {fs::perms::none, fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Installation install;
        const fs::path source = WagonFolder(install, "wagon").parent_path();
        test_support::GiveToOtherUser(*user, install.Root().parent_path());
        const fs::path copy = install.UserData("editing/kuid_414100_1002_0");
        std::string why;
        const std::optional<std::string> answers = test_support::RunAsOtherUser(
            *user,
            [&] {
                std::string all;
                const auto run = [&](const std::vector<std::string>& args) {
                    all += install.Run(args).out + '\x1e';
                };
                run({"installfrompath", source.string()});
                run({"edit", kWagon});
                e2e::WriteFile(copy / "locked" / "f.txt", "f\n");
                fs::permissions(copy / "locked", mode);
                run({"revert", kWagon}); // 2: the edit copy cannot be removed
                const std::string command = WayOut(all);
                all += command + '\x1e';
                all += std::to_string(std::system(command.c_str())) + '\x1e';
                run({"edit", kWagon}); // 5: finishes the step
                run({"closekavdaemon"});
                run({"status", kWagon}); // 7: a start with nothing owed
                return all;
            },
            why);
        if (!answers) GTEST_SKIP() << why;
        const std::vector<std::string> said = test_support::AnswerRecords(*answers);
        ASSERT_EQ(said.size(), 8u) << *answers;
        EXPECT_NE(said[2].find("OK (0 Errors, 1 Warnings)"), std::string::npos) << said[2];
        EXPECT_EQ(said[3].rfind("chmod -R u+rwx '" + copy.string() + ".reverting", 0), 0u)
            << said[3];
        EXPECT_EQ(said[4], "0");
        EXPECT_NE(said[5].find("OK (0 Errors, 0 Warnings)\n"), std::string::npos) << said[5];
        EXPECT_EQ(said[7].find("! "), std::string::npos) << said[7];
        for (const auto& entry : fs::directory_iterator(install.UserData("editing")))
            EXPECT_EQ(entry.path(), copy);
    }
}

// The walk the two tests below share, as the other user: the wagon installed from first and
// edited, its edit copy made read-only for the user (a file in it), and deleted (answer 2:
// those edits are owed); installed again from second, edited (b.txt in the new edit copy)
// and deleted again (answer 5: these edits are kept). Answers to run; the first edit copy.
fs::path DeleteTwiceOverUnmovableEdits(const Installation& install, const fs::path& first,
                                       const fs::path& second,
                                       const std::function<void(std::vector<std::string>)>& run) {
    const auto editCopy = [&] {
        for (const auto& entry : fs::directory_iterator(install.UserData("editing")))
            return entry.path();
        return fs::path();
    };
    run({"installfrompath", first.string()});
    run({"edit", kWagon});
    const fs::path firstCopy = editCopy();
    e2e::WriteFile(firstCopy / "a.txt", "a\n");
    fs::permissions(firstCopy, fs::perms(0555));
    run({"delete", kWagon});
    run({"installfrompath", second.string()});
    run({"edit", kWagon});
    for (const auto& entry : fs::directory_iterator(install.UserData("editing"))) {
        if (entry.path() != firstCopy) e2e::WriteFile(entry.path() / "b.txt", "b\n");
    }
    run({"delete", kWagon});
    return firstCopy;
}

// The edit copy of a deleted wagon cannot be kept in the trash (its folder is read-only for
// the user), so that step is owed. The wagon is installed, edited and deleted again, and
// those edits are kept. Once the first edit copy is mended as the warning says, its step
// runs, finds newer edits kept, and gives the older ones up: the trash keeps the later
// edits, and the log names the folder given up.
TEST(OwedStepsE2E, AnOwedCopyNeverDisplacesACopyKeptAfterIt) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path first = WagonFolder(install, "first").parent_path();
    const fs::path second = WagonFolder(install, "second").parent_path();
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    const fs::path kept = install.UserData("trash/kuid_414100_1002_0-edited");
    std::string why;
    fs::path firstCopy;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            const auto run = [&](const std::vector<std::string>& args) {
                all += install.Run(args).out + '\x1e';
            };
            firstCopy = DeleteTwiceOverUnmovableEdits(install, first, second, run);
            const std::string command = WayOut(all);
            all += std::to_string(std::system(command.c_str())) + '\x1e';
            run({"closekavdaemon"});
            run({"status", kWagon}); // 8: the next start runs the owed step
            all += firstCopy.string() + '\x1e';
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = test_support::AnswerRecords(*answers);
    ASSERT_EQ(said.size(), 10u) << *answers;
    firstCopy = said[9];
    EXPECT_NE(said[2].find(firstCopy.string() + " could not be kept in the trash"),
              std::string::npos)
        << said[2];
    EXPECT_NE(said[5].find("The asset's edits were kept in " + kept.string() + "."),
              std::string::npos)
        << said[5];
    EXPECT_EQ(said[6], "0");
    EXPECT_EQ(e2e::ReadText(kept / "b.txt"), "b\n");
    EXPECT_FALSE(fs::exists(kept / "a.txt"));
    EXPECT_FALSE(fs::exists(firstCopy));
    const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
    EXPECT_NE(log.find(firstCopy.string() + " given up"), std::string::npos) << log;
    // The installation's programs are the built ones under a second name: they stay ours.
    struct stat tool {};
    ASSERT_EQ(lstat(install.Tool().c_str(), &tool), 0);
    EXPECT_EQ(tool.st_uid, geteuid());
}

// A kill right after an edit's save leaves the edit copy beside its place, its rename owed,
// and the user makes a folder of their own in that place. No command takes it: a revert, a
// commit, a deletion, an install over the asset and an edit are refused, naming it, after
// the owed step's warning, and a repair leaves it as it is; the user's file stays, and the
// log names no folder given up or kept. Once the user moves the folder aside, as the warning
// says, the step runs and the command goes through.
TEST(OwedStepsE2E, AFolderInThePlaceAStepOwesIsNeverTaken) {
    const struct {
        const char* command;
        const char* refusal; // its start; nullptr: the command goes ahead, with the warning
    } cases[] = {
        {"revert", "Cannot discard the edits: "},
        {"commit", "The asset's edit copy is not in place: "},
        {"delete", "Cannot move the asset to the trash: "},
        {"installfrompath", "Cannot move the asset to the trash: "},
        {"edit", "The asset's edit copy is not in place: "},
        {"repairdatabase", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Installation install;
        const fs::path source = WagonFolder(install, "wagon").parent_path();
        ASSERT_EQ(install.Run({"installfrompath", source.string()}).exitCode, 0);
        ASSERT_TRUE(install.StopDaemon());
        install.SetDaemonScript("kill-after \"edit-saved\"\n");
        EXPECT_EQ(install.Run({"edit", kWagon}).exitCode, 255);
        ASSERT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses().empty(); }));
        install.SetEnv("KAVDAEMON_SCRIPT", "");
        const fs::path place = install.UserData("editing/kuid_414100_1002_0");
        e2e::WriteFile(place / "mine.txt", "mine\n");
        std::vector<std::string> args = {c.command, kWagon};
        if (args[0] == "installfrompath") args[1] = source.string();
        if (args[0] == "repairdatabase") args.pop_back();

        const ToolResult refused = install.Run(args);
        const std::string warning =
            "! <kuid:414100:1002> : edit of <kuid:414100:1002>: " + place.string() +
            ".moving could not be renamed to " + place.string() +
            ": File exists. The database keeps this step and tries it again at every change and "
            "start; move " +
            place.string() + " aside, out of UserData, and the step finishes.\n";
        if (c.refusal) {
            EXPECT_EQ(refused.out, warning + "- <kuid:414100:1002> : " + c.refusal +
                                       place.string() +
                                       " is in the way: an earlier change still owes a step for "
                                       "it, which fails (see its warning); once that step is "
                                       "done, try again.\nOK (1 Errors, 1 Warnings)\n");
            EXPECT_EQ(refused.exitCode, 255);
        } else {
            EXPECT_EQ(refused.out, "Repairing asset database (this may take some time)\n" +
                                       warning + "OK (0 Errors, 1 Warnings)\n");
            EXPECT_EQ(refused.exitCode, 0);
        }
        EXPECT_EQ(e2e::ReadText(place / "mine.txt"), "mine\n");
        const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
        EXPECT_EQ(log.find("given up"), std::string::npos) << log;
        EXPECT_EQ(log.find("kept as"), std::string::npos) << log;

        const fs::path aside = install.FilesFolder() / "mine";
        fs::rename(place, aside);
        const ToolResult done = install.Run(args);
        EXPECT_EQ(done.exitCode, 0) << done.out;
        EXPECT_NE(done.out.find("OK (0 Errors"), std::string::npos) << done.out;
        EXPECT_EQ(done.out.find("edit of <kuid:414100:1002>"), std::string::npos) << done.out;
        EXPECT_EQ(e2e::ReadText(aside / "mine.txt"), "mine\n");
        EXPECT_FALSE(fs::exists(install.UserData("editing/kuid_414100_1002_0.moving")));
    }
}

// The walk above: the second deletion says the owed edits are now older than those it keeps,
// and are given up once their step can run. The next change renames them for their removal,
// which fails: its warning names the folder where it is now, and its way out, run as printed,
// lets the next change finish the step. The log holds one line per try of the step that
// fails, its warning, and one when the folder is given up.
TEST(OwedStepsE2E, AWarningNamesTheFolderWhereItIsNow) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path first = WagonFolder(install, "first").parent_path();
    const fs::path second = WagonFolder(install, "second").parent_path();
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            const auto run = [&](const std::vector<std::string>& args) {
                all += install.Run(args).out + '\x1e';
            };
            all += DeleteTwiceOverUnmovableEdits(install, first, second, run).string() + '\x1e';
            run({"installfrompath", first.string()}); // 7: the owed folder is renamed
            const size_t last = all.rfind('\x1e', all.size() - 2);
            const std::string command = WayOut(all.substr(last));
            all += command + '\x1e';
            all += std::to_string(std::system(command.c_str())) + '\x1e';
            run({"delete", kWagon}); // 10: finishes the step
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = test_support::AnswerRecords(*answers);
    ASSERT_EQ(said.size(), 11u) << *answers;
    const fs::path copy = said[6];
    EXPECT_NE(said[2].find(copy.string() + " could not be kept in the trash"), std::string::npos)
        << said[2];
    EXPECT_NE(said[5].find("! <kuid:414100:1002> : delete of <kuid:414100:1002>: " + copy.string() +
                           " is older than the copy delete of <kuid:414100:1002> keeps as "
                           "trash/kuid_414100_1002_0-edited: once its step can run it is given "
                           "up, and the trash keeps the newer copy\n"),
              std::string::npos)
        << said[5];
    const std::string left = copy.string() + ".deleting";
    EXPECT_NE(said[7].find(left + " could not be removed: Permission denied"), std::string::npos)
        << said[7];
    EXPECT_EQ(said[8], "chmod -R u+rwx '" + left + "'");
    EXPECT_EQ(said[9], "0");
    EXPECT_NE(said[10].find(kNoErrors), std::string::npos) << said[10];
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(e2e::ReadText(install.UserData("trash/kuid_414100_1002_0-edited/b.txt")), "b\n");
    std::istringstream log(e2e::ReadText(install.UserData("kavdaemon.log")));
    int tries = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find(left) == std::string::npos) continue;
        if (line.ends_with(left + " given up")) continue;
        ++tries;
        EXPECT_NE(line.find("The database keeps this step"), std::string::npos) << line;
    }
    EXPECT_EQ(tries, 1);
}

// A kill right after a repair's save leaves copy A's move back into the asset's folder owed
// (the installed folder was removed by hand, the trash holds copy A), and the user makes a
// folder of their own in that place, a config of the wagon in it. Answers what each command
// said, as the user runs them: edit (3), printconfig (4), createcdp (5) and validate (6)
// before the user's folder is moved aside as the step's warning says, edit (7), commit (9) and
// status (10) after; with the notes the edit copy (8) and the installed folder (11) then hold.
std::string RepairOwedWalk(Installation& install, const fs::path& first, const fs::path& second,
                           const fs::path& place) {
    std::string all;
    const auto run = [&](const std::vector<std::string>& args) {
        all += install.Run(args).out + '\x1e';
    };
    run({"installfrompath", first.string()});
    run({"installfrompath", second.string()});
    fs::remove_all(place);
    install.StopDaemon();
    install.SetDaemonScript("kill-after \"repair-saved\"\n");
    run({"repairdatabase"});
    e2e::WaitFor([&] { return install.DaemonProcesses().empty(); });
    install.SetEnv("KAVDAEMON_SCRIPT", "");
    e2e::WriteFile(place / "config.txt", std::string("kuid ") + kWagon +
                                             "\nkind \"scenery\"\nusername \"My own shed\"\n");
    e2e::WriteFile(place / "notes.txt", "mine");
    run({"edit", kWagon});
    run({"printconfig", kWagon});
    run({"createcdp", (install.FilesFolder() / "out.cdp").string(), kWagon});
    run({"validate", kWagon});
    fs::rename(place, install.FilesFolder() / "mine");
    run({"edit", kWagon});
    all += Notes(install.UserData("editing") / place.filename()) + '\x1e';
    run({"commit", kWagon});
    run({"status", kWagon});
    all += Notes(place) + '\x1e';
    run({"closekavdaemon"});
    return all;
}

// The walk above, as the test's own user and as another (root passes every permission check,
// and neither may matter): no command takes the user's folder for the asset. An edit is
// refused, naming it, after the step's warning; printconfig, createcdp and validate name it and
// serve nothing of it. Once it is moved aside, the step puts copy A back, the edit copies copy A,
// and the commit installs those edits: nothing of the user's folder reaches the asset.
TEST(OwedStepsE2E, AFolderInThePlaceARepairOwesIsNeverServedOrTaken) {
    const std::optional<test_support::OtherUser> other = test_support::FindOtherUser();
    for (const bool asOther : {false, true}) {
        SCOPED_TRACE(asOther ? "as another user" : "as the test's user");
        if (asOther && !other) GTEST_SKIP() << "the machine has no user \"nobody\"";
        Installation install;
        const fs::path first = WagonFolder(install, "first").parent_path();
        const fs::path second = WagonFolder(install, "second").parent_path();
        const fs::path place = install.UserData("local/kuid_414100_1002_0_2");
        std::string why;
        std::optional<std::string> answers;
        if (asOther) {
            test_support::GiveToOtherUser(*other, install.Root().parent_path());
            answers = test_support::RunAsOtherUser(
                *other, [&] { return RepairOwedWalk(install, first, second, place); }, why);
        } else {
            answers = RepairOwedWalk(install, first, second, place);
        }
        if (!answers) GTEST_SKIP() << why;
        const std::vector<std::string> said = test_support::AnswerRecords(*answers);
        ASSERT_EQ(said.size(), 13u) << *answers;
        const std::string warning =
            "! <kuid:414100:1002> : repair of <kuid:414100:1002>: " +
            install.UserData("trash/kuid_414100_1002_0").string() + " could not be renamed to " +
            place.string() +
            ": File exists. The database keeps this step and tries it again at every change and "
            "start; move " +
            place.string() + " aside, out of UserData, and the step finishes.\n";
        const std::string inTheWay =
            place.string() +
            " is in the way: an earlier change still owes a step for it, which fails (see its "
            "warning); once that step is done, try again.\n";
        EXPECT_EQ(said[3], warning + "- <kuid:414100:1002> : Cannot open the asset for editing: " +
                               inTheWay + "OK (1 Errors, 1 Warnings)\n");
        EXPECT_EQ(said[4], "- <kuid:414100:1002> : " + inTheWay + "OK (1 Errors, 0 Warnings)\n");
        EXPECT_EQ(said[5], "- <kuid:414100:1002> : " + inTheWay + "OK (1 Errors, 0 Warnings)\n");
        EXPECT_FALSE(fs::exists(install.FilesFolder() / "out.cdp"));
        EXPECT_EQ(said[6], "- <kuid:414100:1002> : " + inTheWay + "OK (1 Errors, 0 Warnings)\n");
        EXPECT_NE(said[7].find(kNoErrors), std::string::npos) << said[7];
        EXPECT_EQ(said[8], "first");
        EXPECT_NE(said[9].find(kNoErrors), std::string::npos) << said[9];
        EXPECT_EQ(said[10].find("My own shed"), std::string::npos) << said[10];
        EXPECT_EQ(said[11], "first");
        EXPECT_EQ(Notes(install.FilesFolder() / "mine"), "mine");
    }
}

// An edit copy of mode 000 keeps a deletion from moving it into the trash, so that move is
// owed, and the user makes a folder of their own in its place there. The next change (an
// install, an edit) keeps that folder under a name of its own, with a line in the log, and
// tries the move again, which still fails; once the edit copy is mended as the warning says,
// the next start moves it into its place. The user's folder is never removed. Root passes
// every permission check, so the walk runs as another user.
TEST(OwedStepsE2E, AnOwedMoveIntoTheTrashKeepsAFolderInItsPlace) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path source = WagonFolder(install, "wagon").parent_path();
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    const fs::path copy = install.UserData("editing/kuid_414100_1002_0");
    const fs::path place = install.UserData("trash/kuid_414100_1002_0-edited");
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            const auto run = [&](const std::vector<std::string>& args) {
                all += install.Run(args).out + '\x1e';
            };
            run({"installfrompath", source.string()});
            run({"edit", kWagon});
            e2e::WriteFile(copy / "edits.txt", "edits");
            fs::permissions(copy, fs::perms::none);
            run({"delete", kWagon}); // 2: the edits' move is owed
            e2e::WriteFile(place / "notes.txt", "mine");
            run({"installfrompath", source.string()}); // 3: keeps the user's folder
            all += Notes(fs::path(place.string() + ".unadopted")) + '\x1e';
            run({"edit", kWagon}); // 5: the move still fails
            fs::permissions(copy, fs::perms::owner_all);
            run({"closekavdaemon"});
            run({"status", kWagon}); // 7: the start moves the edits
            run({"closekavdaemon"});
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = test_support::AnswerRecords(*answers);
    ASSERT_EQ(said.size(), 9u) << *answers;
    const std::string owed =
        "! <kuid:414100:1002> : delete of <kuid:414100:1002>: " + copy.string() +
        " could not be kept in the trash: ";
    for (size_t i : {2u, 3u, 5u}) {
        EXPECT_NE(said[i].find(owed), std::string::npos) << i << ": " << said[i];
        EXPECT_NE(said[i].find("run chmod -R u+rwx '" + copy.string() + "'"), std::string::npos)
            << i << ": " << said[i];
    }
    EXPECT_EQ(said[4], "mine");
    EXPECT_EQ(e2e::ReadText(place / "edits.txt"), "edits");
    EXPECT_EQ(Notes(fs::path(place.string() + ".unadopted")), "mine");
    EXPECT_FALSE(fs::exists(copy));
    const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
    EXPECT_NE(log.find(place.string() + ", a folder no change put there, was in the way of " +
                       copy.string() + ", which the trash keeps there: kept as " + place.string() +
                       ".unadopted\n"),
              std::string::npos)
        << log;
}

} // namespace
