// The asset database's table through the installed tool and its daemon: a name the config
// text form would change (quotes, a brace, non-ASCII letters) reads the same after the
// daemon ends and starts again; a damaged table stops every command with a line that says
// what to do, and doing it keeps every installed asset installed, with its name and
// category, and every open edit open, and the start says what it did in
// UserData/kavdaemon.log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

void InstallAsset(const Installation& install, const std::string& name, const std::string& config) {
    const fs::path folder = install.FilesFolder() / name / "asset";
    e2e::WriteFile(folder / "config.txt", config);
    const ToolResult result = install.Run({"installfrompath", folder.parent_path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(DatabaseTableE2E, ARestartChangesNoName) {
    Installation install;
    const std::string name = "12\" gauge \"Coal\" wagon {caf\xC3\xA9";
    InstallAsset(install, "wagon",
                 "kuid <kuid:414100:3201>\nkind \"scenery\"\nusername " + name + "\n");
    const ToolResult before = install.Run({"status", "<kuid:414100:3201>"});
    EXPECT_EQ(before.out, "+ <kuid:414100:3201> : eIadlmf : SY;SCEN : " + name + "\n" + kNoErrors);
    ASSERT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    const ToolResult after = install.Run({"status", "<kuid:414100:3201>"});
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(after.exitCode, 0);
}

TEST(DatabaseTableE2E, ADamagedTableHasAWayForwardThatLosesNoAsset) {
    Installation install;
    InstallAsset(install, "shed", "kuid <kuid:414100:3202>\nkind \"scenery\"\nusername \"Shed\"\n");
    InstallAsset(install, "loco",
                 "kuid <kuid:414100:3203>\nkind \"traincar\"\nengine 1\nusername \"Loco\"\n");
    ASSERT_EQ(install.Run({"edit", "<kuid:414100:3203>"}).exitCode, 0);
    const std::string shed = "+ <kuid:414100:3202> : eIadlmf : SY;SCEN : Shed\n" + kNoErrors;
    const std::string loco = "+ <kuid:414100:3203> : EIadlmf : TR;TV;LOCO : Loco\n" + kNoErrors;
    ASSERT_EQ(install.Run({"status", "<kuid:414100:3203>"}).out, loco);
    ASSERT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
    // The daemon answers before it ends, and folds its log into the table as it ends.
    ASSERT_TRUE(e2e::WaitFor([&] { return install.DaemonProcesses().empty(); }));

    const fs::path userData = install.Root() / "UserData";
    const fs::path table = userData / "kavtable.db";
    e2e::WriteFile(table, "damaged beyond reading\n");
    const ToolResult refused = install.Run({"status", "<kuid:414100:3202>"});
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.err, "- The asset-database daemon could not start: the asset table " +
                               table.string() +
                               " cannot be used: it cannot be read: file is not a database "
                               "(code 26); nothing was changed. Move " +
                               table.string() +
                               " aside: the next start rebuilds the database from the asset "
                               "folders.\n- Init failed\n");
    EXPECT_EQ(ReadText(table), "damaged beyond reading\n");

    // A folder that names no asset is kept in the trash under a name of its own, as at every
    // start.
    e2e::WriteFile(userData / "local" / "stray" / "notes.txt", "not an asset");
    fs::rename(table, install.FilesFolder() / "kavtable.db");
    EXPECT_EQ(install.Run({"status", "<kuid:414100:3202>"}).out, shed);
    EXPECT_EQ(install.Run({"status", "<kuid:414100:3203>"}).out, loco);
    EXPECT_EQ(install.Run({"repairdatabase"}).out,
              "Repairing asset database (this may take some time)\n" + kNoErrors);
    EXPECT_EQ(ReadText(userData / "trash" / "stray.unadopted" / "notes.txt"), "not an asset");
    EXPECT_TRUE(fs::exists(userData / "editing" / "kuid_414100_3203_0" / "config.txt"));
    const std::string log = ReadText(userData / "kavdaemon.log");
    EXPECT_NE(log.find("no asset table: the records are rebuilt from the folders in"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<kuid:414100:3203> \"Loco\" open for editing again, from " +
                       (userData / "editing").string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find((userData / "local" / "stray").string() + " named by no asset (" +
                       (userData / "local" / "stray").string() +
                       " holds neither config.chump nor config.txt), kept as " +
                       (userData / "trash" / "stray.unadopted").string()),
              std::string::npos)
        << log;
}

} // namespace
