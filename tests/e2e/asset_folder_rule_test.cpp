// One rule for what an asset folder may hold, end to end: a commit of an edit copy and an
// install of a folder refuse a linked config, and a creator's config.txt beside a
// config.chump, in the same words, and neither changes the installed asset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const std::string kNoErrors = "OK (0 Errors, 0 Warnings)\n";
const char kShed[] = "<kuid:414100:3501>";
const std::string kShedConfig =
    std::string("kuid ") + kShed + "\nkind \"scenery\"\nusername \"Shed\"\nkodrin-build 3.3\n";

const std::string kLinkRefusal =
    " holds the link config.txt: an asset folder holds only folders and plain files; put a "
    "copy of what it names in its place, or remove it.\n";
const std::string kBothRefusal =
    " holds both config.chump and config.txt: config.chump is the asset's config and "
    "config.txt would lie beside it unread; remove the one that is not the config.\n";

ToolResult InstallFolder(const Installation& install, const fs::path& asset) {
    return install.Run({"installfrompath", asset.parent_path().string()});
}

fs::path Edit(const Installation& install) {
    const ToolResult edit = install.Run({"edit", kShed});
    const std::string prefix = std::string("+ ") + kShed + " : ";
    EXPECT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    return edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
}

void WriteChump(const fs::path& file, const char* name) {
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", KUID(414100, 3501, 0));
    config.SetNamedTagString("kind", "scenery");
    config.SetNamedTagString("username", name);
    config.SetNamedTagFloat("kodrin-build", 3.3f);
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(config.SaveToFile("", file.c_str(), "chump"));
}

// The error line of a refusal: "- <NULL> : <lead><folder><rest>" with rest as given.
void ExpectRefusal(const ToolResult& result, const std::string& lead, const fs::path& folder,
                   const std::string& rest) {
    EXPECT_EQ(result.exitCode, 255) << result.out;
    EXPECT_NE(result.out.find(lead + folder.string() + rest), std::string::npos) << result.out;
}

class AssetFolderRuleE2E : public testing::Test {
  protected:
    void SetUp() override {
        const fs::path shed = install_.FilesFolder() / "shed" / "asset";
        e2e::WriteFile(shed / "config.txt", kShedConfig);
        const ToolResult installed = InstallFolder(install_, shed);
        ASSERT_EQ(installed.exitCode, 0) << installed.out;
    }
    void TearDown() override { EXPECT_EQ(install_.Run({"closekavdaemon"}).exitCode, 0); }

    // The installed asset is as it was: its config a plain file, its record unchanged.
    void ExpectInstalledUnchanged(const fs::path& copy) {
        const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
        EXPECT_EQ(fs::symlink_status(installed / "config.txt").type(), fs::file_type::regular);
        EXPECT_FALSE(fs::exists(installed / "config.chump"));
        EXPECT_EQ(install_.Run({"status", kShed}).out,
                  std::string("+ ") + kShed + " : EIadlmf : SY;SCEN : Shed\n" + kNoErrors);
    }

    Installation install_;
};

TEST_F(AssetFolderRuleE2E, ALinkedConfigIsRefusedByCommitAndInstallInTheSameWords) {
    const fs::path outside = install_.FilesFolder() / "elsewhere" / "cfg.txt";
    e2e::WriteFile(outside, kShedConfig + "username \"Shed mark 2\"\n");

    const fs::path copy = Edit(install_);
    fs::remove(copy / "config.txt");
    fs::create_symlink(outside, copy / "config.txt");
    const ToolResult commit = install_.Run({"commit", kShed});
    ExpectRefusal(commit, "Cannot commit the asset: its edit copy ", copy, kLinkRefusal);
    EXPECT_TRUE(fs::is_symlink(copy / "config.txt")); // the edit stays open as it was
    ExpectInstalledUnchanged(copy);

    const fs::path linked = install_.FilesFolder() / "linked" / "asset";
    fs::create_directories(linked);
    fs::create_symlink(outside, linked / "config.txt");
    ExpectRefusal(InstallFolder(install_, linked), "The folder ", linked, kLinkRefusal);
    ExpectInstalledUnchanged(copy);
}

// A config.chump beside a config.txt that the creator wrote (not the daemon's stub).
TEST_F(AssetFolderRuleE2E, AChumpBesideACreatorsConfigIsRefusedByCommitAndInstallInTheSameWords) {
    const fs::path copy = Edit(install_);
    WriteChump(copy / "config.chump", "Shed mark 2");
    e2e::WriteFile(copy / "config.txt", kShedConfig + "description \"my notes\"\n");
    ExpectRefusal(install_.Run({"commit", kShed}), "Cannot commit the asset: its edit copy ", copy,
                  kBothRefusal);
    EXPECT_TRUE(fs::exists(copy / "config.txt"));
    ExpectInstalledUnchanged(copy);

    const fs::path pair = install_.FilesFolder() / "pair" / "asset";
    WriteChump(pair / "config.chump", "Shed mark 2");
    e2e::WriteFile(pair / "config.txt", kShedConfig + "description \"my notes\"\n");
    ExpectRefusal(InstallFolder(install_, pair), "The folder ", pair, kBothRefusal);
    ExpectInstalledUnchanged(copy);
}

} // namespace
