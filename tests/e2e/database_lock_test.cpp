// One daemon serves an installation's database, whatever IPC folder a client finds it
// through: a client whose IPC folder leads to no daemon while another serves the database
// fails at once, naming that daemon, and launches none; a daemon started through another
// IPC folder stands down; the edit made through the serving daemon is committed whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const char kSeed[] = R"(assets
{
  0
  {
    folder "coal_shed"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Coal shed"
    }
  }
}
)";

const char kEditedConfig[] = "kuid <kuid:12:1>\nkind \"scenery\"\nusername \"Coal bunker\"\n";

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(OneDaemonPerDatabaseE2E, AnotherIpcFolderGetsAClearErrorAndTheEditIsKept) {
    Installation install;
    install.SetDaemonScript(kSeed);
    ASSERT_EQ(install.Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    const std::vector<pid_t> serving = install.DaemonProcesses();
    ASSERT_EQ(serving.size(), 1u);
    std::ofstream(install.Root() / "UserData/editing/coal_shed/config.txt", std::ios::binary)
        << kEditedConfig;

    const fs::path otherIpc = install.FilesFolder() / "other-ipc";
    install.SetEnv("KODRIN_IPC_DIR", otherIpc.string());
    const ToolResult refused = install.Run({"commit", "<kuid:12:1>"});
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(Contains(refused.err, "is served by the daemon process " +
                                          std::to_string(serving[0]) +
                                          ", found through the IPC folder " +
                                          install.IpcFolder().string()))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "set KODRIN_IPC_DIR=" + install.IpcFolder().string()))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "- Init failed\n")) << refused.err;
    EXPECT_EQ(install.DaemonProcesses(), serving);

    // A daemon started by hand through the other folder stands down and names the holder.
    const ToolResult second = install.RunProgram(install.Daemon(), {}, install.Root() / "bin");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(Contains(second.err, "is served by process " + std::to_string(serving[0]) +
                                         " (IPC folder " + install.IpcFolder().string() + ")"))
        << second.err;
    EXPECT_EQ(install.DaemonProcesses(), serving);

    install.SetEnv("KODRIN_IPC_DIR", install.IpcFolder().string());
    const ToolResult committed = install.Run({"commit", "<kuid:12:1>"});
    EXPECT_EQ(committed.exitCode, 0) << committed.out << committed.err;
    EXPECT_TRUE(Contains(FileText(install.Root() / "UserData/local/coal_shed/config.txt"),
                         "Coal bunker"));
    EXPECT_FALSE(fs::exists(install.Root() / "UserData/editing/coal_shed"));
}

// Once the serving daemon has ended, a client of the other IPC folder starts its own and
// finds the committed edit there.
TEST(OneDaemonPerDatabaseE2E, TheDatabaseIsFreeOnceItsDaemonEnds) {
    Installation install;
    install.SetDaemonScript(kSeed);
    ASSERT_EQ(install.Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    std::ofstream(install.Root() / "UserData/editing/coal_shed/config.txt", std::ios::binary)
        << kEditedConfig;
    ASSERT_EQ(install.Run({"commit", "<kuid:12:1>"}).exitCode, 0);
    ASSERT_TRUE(install.StopDaemon());

    install.SetEnv("KODRIN_IPC_DIR", (install.FilesFolder() / "other-ipc").string());
    const ToolResult printed = install.Run({"printconfig", "<kuid:12:1>"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_TRUE(Contains(printed.out, "Coal bunker")) << printed.out;
}

} // namespace
