// The status letters M and F end to end: the installed tool, its stand-in daemon and the
// command host the daemon starts. An asset whose kuid-table names an asset that is not
// installed shows M until that asset is installed; one whose validation failed shows F
// through an edit and commit, until a validation is clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

// The flag letters of the asset's status line ("+ <kuid> : flags : category : name").
std::string StatusFlags(const Installation& install, const std::string& kuid) {
    const ToolResult result = install.Run({"status", kuid});
    const std::string prefix = "+ " + kuid + " : ";
    if (result.exitCode != 0 || result.out.rfind(prefix, 0) != 0) return result.out + result.err;
    return result.out.substr(prefix.size(), 7);
}

// Installs the asset folder holding config (and the files given) from the files folder.
ToolResult InstallAsset(const Installation& install, const std::string& name,
                        const std::string& config,
                        const std::vector<std::pair<std::string, std::string>>& files = {}) {
    const fs::path folder = install.FilesFolder() / name / "asset";
    fs::create_directories(folder);
    std::ofstream(folder / "config.txt") << config;
    for (const auto& [file, bytes] : files)
        std::ofstream(folder / file) << bytes;
    return install.Run({"installfrompath", folder.parent_path().string()});
}

TEST(AssetFlagsE2E, StatusShowsMissingDependenciesUntilTheyAreInstalled) {
    Installation install;
    const ToolResult wagon = InstallAsset(install, "wagon",
                                          "kuid <kuid:414100:3001>\n"
                                          "kind \"scenery\"\n"
                                          "username \"Wagon\"\n"
                                          "kuid-table\n{\n"
                                          "  0 <kuid:414100:3002>\n"
                                          "  1 \"the bogey\"\n"
                                          "}\n");
    ASSERT_EQ(wagon.exitCode, 0) << wagon.out << wagon.err;
    EXPECT_NE(wagon.out.find("The kuid-table entry \"1\" (the bogey) names no asset"),
              std::string::npos)
        << wagon.out;
    EXPECT_EQ(StatusFlags(install, "<kuid:414100:3001>"), "eIadlMf");

    const ToolResult bogey = InstallAsset(install, "bogey",
                                          "kuid <kuid:414100:3002>\n"
                                          "kind \"scenery\"\n"
                                          "username \"Bogey\"\n");
    ASSERT_EQ(bogey.exitCode, 0) << bogey.out << bogey.err;
    EXPECT_EQ(StatusFlags(install, "<kuid:414100:3001>"), "eIadlmf");
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// A converted texture without its description fails validation; the creator removes it
// in an edit and commits, and the asset stays faulty until it validates clean.
TEST(AssetFlagsE2E, StatusShowsAFailedValidationUntilACleanOne) {
    Installation install;
    const std::string shed = "<kuid:414100:3003>";
    const ToolResult installed = InstallAsset(install, "shed",
                                              "kuid " + shed +
                                                  "\n"
                                                  "kind \"scenery\"\n"
                                                  "username \"Shed\"\n"
                                                  "kodrin-build 3.3\n",
                                              {{"roof.texture", "converted"}});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    EXPECT_EQ(StatusFlags(install, shed), "eIadlmf");

    const ToolResult failed = install.Run({"validate", shed});
    EXPECT_NE(failed.out.find("- " + shed + " : The converted texture"), std::string::npos)
        << failed.out;
    EXPECT_EQ(StatusFlags(install, shed), "eIadlmF");

    const ToolResult edit = install.Run({"edit", shed});
    const std::string prefix = "+ " + shed + " : ";
    ASSERT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    const fs::path copy = edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
    ASSERT_TRUE(fs::remove(copy / "roof.texture")) << copy;
    ASSERT_EQ(install.Run({"commit", shed}).exitCode, 0);
    EXPECT_EQ(StatusFlags(install, shed), "eIadLmF");

    const ToolResult clean = install.Run({"validate", shed});
    EXPECT_EQ(clean.out, "OK (0 Errors, 0 Warnings)\n") << clean.err;
    EXPECT_EQ(StatusFlags(install, shed), "eIadLmf");
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
