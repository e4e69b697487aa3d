// An installation whose folders are reached through links, end to end: UserData a link to a
// folder elsewhere (another disk, say), and the whole installation inside a linked folder.
// The store's own files may not be links; the folders above them may. In each, an install,
// an edit, a commit, a repair and a restart serve as they do without the link, what only
// the table holds (the local modification, the edit's file) survives the restart, and the
// files stay where the link leads. A store made anew through the linked UserData serves too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const std::string kWagon = "<kuid:414100:1001>";
const std::string kLamp = "<kuid:414100:1003>";

// Runs the tool as a user would, through the path given (the installation's own, or one
// through a link), in the working folder given.
class LinkedRun {
  public:
    LinkedRun(const Installation& install, fs::path tool, fs::path folder)
        : install_(install), tool_(std::move(tool)), folder_(std::move(folder)) {}

    ToolResult Run(const std::vector<std::string>& args) const {
        const ToolResult result = install_.RunProgram(tool_, args, folder_);
        EXPECT_FALSE(result.timedOut) << args[0];
        return result;
    }
    // Runs and expects success with empty standard error.
    void Ok(const std::vector<std::string>& args) const {
        const ToolResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << args[0] << "\n" << result.out << result.err;
        EXPECT_EQ(result.err, "") << args[0];
    }

  private:
    const Installation& install_;
    fs::path tool_;
    fs::path folder_;
};

// Ends the daemon and waits until it is gone, so that its files may be moved.
void Close(const Installation& install, const LinkedRun& tool) {
    tool.Ok({"closekavdaemon"});
    ASSERT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses().empty(); }));
}

// Installs the example, edits it (a file added to the edit copy), commits, repairs and
// restarts the daemon; the committed file and the local modification must survive. The
// example's folder is given as the user names it (through the link, when there is one).
void InstallEditCommitRepairRestart(const Installation& install, const LinkedRun& tool,
                                    const fs::path& example, const fs::path& local) {
    tool.Ok({"installfrompath", example.string()});
    const ToolResult edit = tool.Run({"edit", kWagon});
    ASSERT_EQ(edit.exitCode, 0) << edit.out << edit.err;
    const std::string prefix = "+ " + kWagon + " : ";
    ASSERT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    const fs::path copy = edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
    e2e::WriteFile(copy / "notes.txt", "edited through the link");
    tool.Ok({"commit", kWagon});
    EXPECT_EQ(tool.Run({"repairdatabase"}).out,
              "Repairing asset database (this may take some time)\n" + kNoErrors);
    ASSERT_NO_FATAL_FAILURE(Close(install, tool));
    const ToolResult status = tool.Run({"status", kWagon});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.out, "+ " + kWagon + " : eIadLmf : TR;TV : Coal wagon\n" + kNoErrors);
    EXPECT_TRUE(fs::exists(local / "kuid_414100_1001_0" / "notes.txt"));
}

// UserData a link to a folder outside the installation: a store that served before the
// move serves through the link, and so does one made anew there.
TEST(LinkedFoldersE2E, AUserDataThatIsALinkServes) {
    Installation install;
    const LinkedRun tool(install, install.Tool(), install.Root());
    const fs::path examples = test_support::SourceTree() / "examples";
    tool.Ok({"installfrompath", (examples / "station_lamp").string()});
    ASSERT_NO_FATAL_FAILURE(Close(install, tool));
    const fs::path userData = install.Root() / "UserData";
    const fs::path elsewhere = install.FilesFolder() / "other-disk" / "UD";
    fs::create_directories(elsewhere.parent_path());
    fs::rename(userData, elsewhere);
    fs::create_directory_symlink(elsewhere, userData);

    ASSERT_NO_FATAL_FAILURE(InstallEditCommitRepairRestart(install, tool, examples / "coal_wagon",
                                                           elsewhere / "local"));
    EXPECT_EQ(tool.Run({"status", kLamp}).out,
              "+ " + kLamp + " : eIadlmf : BD;RRD : Station lamp\n" + kNoErrors);
    EXPECT_TRUE(fs::is_symlink(userData));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere / "kavtable.db")));

    // A store made anew through the link: the records are rebuilt from the folders.
    ASSERT_NO_FATAL_FAILURE(Close(install, tool));
    fs::rename(elsewhere / "kavtable.db", install.FilesFolder() / "kavtable.db");
    EXPECT_EQ(tool.Run({"status", kLamp}).out,
              "+ " + kLamp + " : eIadlmf : BD;RRD : Station lamp\n" + kNoErrors);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere / "kavtable.db")));
    EXPECT_FALSE(fs::exists(elsewhere / "kavtable.db.new"));
}

// The installation inside a linked folder, run through the link from a working folder
// there, the asset named by a path through the link.
TEST(LinkedFoldersE2E, AnInstallationInsideALinkedFolderServes) {
    Installation install;
    const fs::path linked = install.FilesFolder() / "linked";
    fs::create_directory_symlink(install.Root().parent_path(), linked);
    const fs::path root = linked / install.Root().filename();
    fs::create_directories(install.Root() / "examples" / "coal_wagon");
    fs::copy(test_support::SourceTree() / "examples" / "coal_wagon",
             install.Root() / "examples" / "coal_wagon", fs::copy_options::recursive);
    const LinkedRun tool(install, root / "KodrinUtil", root);
    ASSERT_NO_FATAL_FAILURE(InstallEditCommitRepairRestart(
        install, tool, fs::path("examples") / "coal_wagon", install.Root() / "UserData" / "local"));
    EXPECT_FALSE(fs::is_symlink(install.Root() / "UserData"));
}

} // namespace
