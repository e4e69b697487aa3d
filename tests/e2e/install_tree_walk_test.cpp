// installfrompath over a tree the user may not read all of, end to end as an ordinary user:
// every folder the walk cannot read (shut, write-and-search only, another user's own, or
// readable but not searchable) is named with the system's reason and fails the command,
// while the asset folders found beside it are installed; a linked folder the walk does not
// follow is named in a warning and fails nothing; a top folder that cannot be read, a config
// the daemon cannot read and a path that is not there name the path and the cause. Root
// reads everything, so when the test runs as root the tool and its daemon run as another
// user, in an installation made that user's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/other_user.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::kNoErrors;

const std::string kOneError = "OK (1 Errors, 0 Warnings)\n";

// An asset folder at the path whose config names the KUID <kuid:1000:number>.
std::string WriteAsset(const fs::path& folder, int number) {
    const std::string kuid = "<kuid:1000:" + std::to_string(number) + ">";
    e2e::WriteFile(folder / "config.txt", "kuid " + kuid + "\nkind \"scenery\"\nusername \"Shed " +
                                              std::to_string(number) + "\"\n");
    return kuid;
}

std::string Installed(const std::string& kuid) {
    return "+ " + kuid + " : Installed.\n";
}

std::string CannotRead(const fs::path& folder, int error) {
    return "- <NULL> : The folder " + folder.string() + " cannot be read: " + std::strerror(error) +
           ".\n";
}

struct Case {
    std::string label;
    fs::path argument;
    std::string out;
    int exitCode;
    std::string installed; // the KUID the run installed, which status must then know
};

TEST(InstallTreeWalkE2E, EveryFolderLeftOutIsNamedAndWhatWasFoundStaysInstalled) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    e2e::Installation install;
    const fs::path files = install.FilesFolder();

    // Trees of two asset folders t/x/a and t/y/b whose folder t/y the user may not read.
    struct Shut {
        const char* label;
        fs::perms mode;
        bool othersOwn; // owned by root, whom the user is not
    };
    const fs::perms wxx = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                          fs::perms::others_exec;
    std::vector<Shut> shut = {{"000", fs::perms::none, false},
                              {"311", wxx, false},
                              {"600", fs::perms::owner_read | fs::perms::owner_write, false}};
    if (geteuid() == 0) shut.push_back({"another's 700", fs::perms::owner_all, true});
    std::vector<Case> cases;
    std::vector<fs::path> closed; // folders whose mode is set once the user owns the tree
    int number = 0;
    for (const Shut& s : shut) {
        const fs::path tree = files / ("tree " + std::string(s.label));
        const std::string found = WriteAsset(tree / "x" / "a", ++number);
        WriteAsset(tree / "y" / "b", ++number);
        closed.push_back(tree / "y");
        cases.push_back({s.label, tree,
                         Installed(found) + CannotRead(tree / "y", EACCES) + kOneError, 255,
                         found});
    }
    // A linked folder leading to a tree of assets: named, not searched, not a failure.
    const fs::path linked = files / "linked";
    const std::string beside = WriteAsset(linked / "x" / "a", ++number);
    WriteAsset(files / "elsewhere" / "deeper" / "b", ++number);
    fs::create_directory_symlink(files / "elsewhere", linked / "y");
    cases.push_back({"linked folder", linked,
                     Installed(beside) + "! <NULL> : The folder " + (linked / "y").string() +
                         " was not searched: it is a symbolic link, which the search does not "
                         "follow.\nOK (0 Errors, 1 Warnings)\n",
                     0, beside});
    // A top folder the user may not read: its own error, not "no asset folder was found".
    const fs::path top = files / "top";
    WriteAsset(top / "x" / "a", ++number);
    closed.push_back(top);
    cases.push_back({"top folder", top, CannotRead(top, EACCES) + kOneError, 255, ""});
    // A config the daemon may not read: its path and the cause; the other folder installs.
    const fs::path configs = files / "configs";
    const std::string readable = WriteAsset(configs / "a", ++number);
    WriteAsset(configs / "b", ++number);
    cases.push_back({"unreadable config", configs,
                     Installed(readable) + "- <NULL> : The config " +
                         (configs / "b" / "config.txt").string() +
                         " cannot be read: " + std::strerror(EACCES) + ".\n" + kOneError,
                     255, readable});
    // Paths the tool cannot find: the dispatcher's words, then the path and the cause.
    for (const auto& [label, path, error] :
         {std::tuple{"missing path", files / "none", ENOENT},
          std::tuple{"path in a shut folder", top / "x", EACCES}}) {
        cases.push_back({label, path,
                         "- <NULL> : Invalid input path.\n; <NULL> : cannot read " + path.string() +
                             ": " + std::strerror(error) + "\n" + kOneError,
                         255, ""});
    }

    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    for (size_t i = 0; i < shut.size(); ++i) {
        if (shut[i].othersOwn) lchown(closed[i].c_str(), 0, 0);
        fs::permissions(closed[i], shut[i].mode);
    }
    fs::permissions(top, fs::perms::none);
    fs::permissions(configs / "b" / "config.txt", fs::perms::owner_write);
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            for (const Case& c : cases) {
                const e2e::ToolResult result =
                    install.Run({"installfrompath", c.argument.string()});
                all += std::to_string(result.exitCode) + " " + result.out + '\x1e';
                if (c.installed.empty()) continue;
                all += install.Run({"status", c.installed}).out + '\x1e';
            }
            return all;
        },
        why);
    for (const fs::path& folder : closed)
        fs::permissions(folder, fs::perms::owner_all);
    if (!answers) GTEST_SKIP() << why;

    const std::vector<std::string> records = test_support::AnswerRecords(*answers);
    size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LT(next, records.size()) << *answers;
        EXPECT_EQ(records[next++], std::to_string(c.exitCode) + " " + c.out);
        if (c.installed.empty()) continue;
        ASSERT_LT(next, records.size()) << *answers;
        EXPECT_EQ(records[next++].rfind("+ " + c.installed + " : eI", 0), 0u) << records[next - 1];
    }
    EXPECT_EQ(next, records.size()) << *answers;
}

} // namespace
