// Steps that fail, through the real tool and daemon as an ordinary user: the way out each
// warning prints, run as printed in a shell, lets the next change finish the step, whatever
// the mode that refused it; and a copy a failed step still owes the trash never displaces the
// copy a later change kept there once its step can run. Root passes every permission check,
// so the tests run the tool and its daemon as another user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

const char kWagon[] = "<kuid:414100:1002>";

// An asset folder of the wagon under files/<label>, its notes telling the copy apart.
fs::path WagonSource(const Installation& install, const std::string& label) {
    const fs::path folder = install.FilesFolder() / label / "asset";
    e2e::WriteFile(folder / "config.txt",
                   std::string("kuid ") + kWagon + "\nkind \"scenery\"\nusername \"Wagon\"\n");
    e2e::WriteFile(folder / "notes.txt", label);
    return folder.parent_path();
}

fs::path UserData(const Installation& install, const std::string& relative) {
    return install.Root() / "UserData" / relative;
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

// The answers of the work, one record each, split at the separator put between them.
std::vector<std::string> Records(const std::string& answers) {
    std::istringstream records(answers);
    std::vector<std::string> said;
    for (std::string record; std::getline(records, record, '\x1e');)
        said.push_back(record);
    return said;
}

// A revert whose edit copy holds a folder of each mode cannot give the copy up: the revert
// is done with a warning whose way out, run in a shell as printed, mends it, and the next
// change finishes the step with no warning.
TEST(OwedStepAdviceE2E, ThePrintedWayOutLetsTheNextChangeFinishTheStep) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    for (const fs::perms mode : {fs::perms::none, fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Installation install;
        const fs::path source = WagonSource(install, "wagon");
        test_support::GiveToOtherUser(*user, install.Root().parent_path());
        const fs::path copy = UserData(install, "editing/kuid_414100_1002_0");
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
        const std::vector<std::string> said = Records(*answers);
        ASSERT_EQ(said.size(), 8u) << *answers;
        EXPECT_NE(said[2].find("OK (0 Errors, 1 Warnings)"), std::string::npos) << said[2];
        EXPECT_EQ(said[3].rfind("chmod -R u+rwx '" + copy.string() + ".reverting", 0), 0u)
            << said[3];
        EXPECT_EQ(said[4], "0");
        EXPECT_NE(said[5].find("OK (0 Errors, 0 Warnings)\n"), std::string::npos) << said[5];
        EXPECT_EQ(said[7].find("! "), std::string::npos) << said[7];
        for (const auto& entry : fs::directory_iterator(UserData(install, "editing")))
            EXPECT_EQ(entry.path(), copy);
    }
}

// The edit copy of a deleted wagon cannot be kept in the trash (its folder is read-only for
// the user), so that step is owed. The wagon is installed, edited and deleted again, and
// those edits are kept. Once the first edit copy is mended as the warning says, its step
// runs, finds newer edits kept, and gives the older ones up: the trash keeps the later
// edits, and the log names the folder given up.
TEST(OwedStepAdviceE2E, AnOwedCopyNeverDisplacesACopyKeptAfterIt) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path first = WagonSource(install, "first");
    const fs::path second = WagonSource(install, "second");
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    const fs::path kept = UserData(install, "trash/kuid_414100_1002_0-edited");
    std::string why;
    fs::path firstCopy;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            const auto run = [&](const std::vector<std::string>& args) {
                all += install.Run(args).out + '\x1e';
            };
            const auto editCopy = [&] {
                for (const auto& entry : fs::directory_iterator(UserData(install, "editing")))
                    return entry.path();
                return fs::path();
            };
            run({"installfrompath", first.string()});
            run({"edit", kWagon});
            firstCopy = editCopy();
            e2e::WriteFile(firstCopy / "a.txt", "a\n");
            fs::permissions(firstCopy, fs::perms(0555));
            run({"delete", kWagon}); // 2: the edits are owed
            run({"installfrompath", second.string()});
            run({"edit", kWagon});
            for (const auto& entry : fs::directory_iterator(UserData(install, "editing"))) {
                if (entry.path() != firstCopy) e2e::WriteFile(entry.path() / "b.txt", "b\n");
            }
            run({"delete", kWagon}); // 5: these edits are kept
            const std::string command = WayOut(all);
            all += std::to_string(std::system(command.c_str())) + '\x1e';
            run({"closekavdaemon"});
            run({"status", kWagon}); // 8: the next start runs the owed step
            all += firstCopy.string() + '\x1e';
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = Records(*answers);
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
    const std::string log = e2e::ReadText(UserData(install, "kavdaemon.log"));
    EXPECT_NE(log.find(firstCopy.string() + " given up"), std::string::npos) << log;
}

} // namespace
