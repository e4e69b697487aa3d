// A commit never installs less than the user had: an edit copy without a readable config,
// or with one that names another asset, is refused with the reason, the edit stays open and
// the installed copy as it was. And a killed run's edit copy that no asset names is kept in
// the trash at the next start, never deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class CommitSafetyE2E : public testing::Test {
  protected:
    fs::path UserData(const std::string& relative) const {
        return install_.Root() / "UserData" / relative;
    }

    Installation install_;
};

TEST_F(CommitSafetyE2E, ACommitWithoutTheAssetsConfigIsRefusedAndLosesNothing) {
    install_.SetDaemonScript(kSeed);
    const fs::path copy = UserData("editing/coal_shed");
    const fs::path config = copy / "config.txt";
    const struct {
        const char* name;
        const char* config; // nullptr: no config.txt at all
        std::string reason;
    } cases[] = {
        {"missing", nullptr, "its edit copy " + copy.string() + " holds no readable config.txt"},
        {"another kuid", "kuid <kuid:12:2>\nkind \"scenery\"\nusername \"Other\"\n",
         config.string() + " names <kuid:12:2>, not the asset being committed"},
        {"garbled", "this is no config at all\n",
         config.string() + " names neither the asset's KUID nor its kind"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(install_.Run({"edit", "<kuid:12:1>"}).exitCode, 0) << c.name;
        const std::string installed = FileText(UserData("local/coal_shed/config.txt"));
        Write(copy / "notes.txt", "my edit\n");
        fs::remove(config);
        if (c.config) Write(config, c.config);

        const ToolResult result = install_.Run({"commit", "<kuid:12:1>"});
        EXPECT_EQ(result.exitCode, 255) << c.name;
        EXPECT_EQ(result.out, "- <kuid:12:1> : Cannot commit the asset: " + c.reason +
                                  ".\nOK (1 Errors, 0 Warnings)\n")
            << c.name;
        EXPECT_EQ(FileText(UserData("local/coal_shed/config.txt")), installed) << c.name;
        EXPECT_FALSE(fs::exists(UserData("local/coal_shed/notes.txt"))) << c.name;
        EXPECT_EQ(FileText(copy / "notes.txt"), "my edit\n") << c.name;
        // Still open for editing: a revert finds the edit copy.
        EXPECT_EQ(install_.Run({"revert", "<kuid:12:1>"}).exitCode, 0) << c.name;
    }
}

TEST_F(CommitSafetyE2E, AKilledRunsEditCopyIsKeptInTheTrash) {
    Write(UserData("editing/kuid_12_5_0/work.txt"), "unsaved work\n");
    Write(UserData("trash/kuid_12_5_0/old.txt"), "the last installed copy\n");
    install_.SetDaemonScript(kSeed);

    ASSERT_EQ(install_.Run({"status", "<kuid:12:1>"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(UserData("editing/kuid_12_5_0")));
    EXPECT_EQ(FileText(UserData("trash/kuid_12_5_0-edited/work.txt")), "unsaved work\n");
    EXPECT_EQ(FileText(UserData("trash/kuid_12_5_0/old.txt")), "the last installed copy\n");
}

} // namespace
