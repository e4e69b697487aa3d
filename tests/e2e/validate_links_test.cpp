// `validate` of an asset whose edit copy holds links to folders, end to end: two links to
// the folder itself, a link to a large folder outside, and a link to the installed assets
// (UserData/local). The walk of the asset's files enters none of them: validate finishes at
// once and reports what it reports without the links. The folders the links lead to hold
// conversion requests, which the walk would report as errors were it to enter them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const char kShed[] = "<kuid:414100:3401>";
const char kYard[] = "<kuid:414100:3402>";

std::string Config(const char* kuid, const char* name) {
    return std::string("kuid ") + kuid + "\nkind \"scenery\"\nusername \"" + name +
           "\"\nkodrin-build 3.3\n";
}

void InstallAsset(const Installation& install, const std::string& name, const std::string& config,
                  const std::string& extraFile = "") {
    const fs::path folder = install.FilesFolder() / name / "asset";
    e2e::WriteFile(folder / "config.txt", config);
    if (!extraFile.empty()) e2e::WriteFile(folder / extraFile, "");
    const ToolResult result = install.Run({"installfrompath", folder.parent_path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

fs::path Edit(const Installation& install, const std::string& kuid) {
    const ToolResult edit = install.Run({"edit", kuid});
    const std::string prefix = "+ " + kuid + " : ";
    EXPECT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    return edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
}

// A folder of many folders, each holding a conversion request, and a link back up.
fs::path MakeLargeFolder(const fs::path& root) {
    for (int i = 0; i < 20; ++i)
        e2e::WriteFile(root / ("part" + std::to_string(i)) / "deep" / "far.convert-tex.txt", "");
    fs::create_directory_symlink("..", root / "part0" / "up");
    return root;
}

TEST(ValidateLinksE2E, AnEditCopysLinkedFoldersAreNeverWalked) {
    Installation install;
    InstallAsset(install, "shed", Config(kShed, "Shed"));
    // Another installed asset whose own folder the walk would report.
    InstallAsset(install, "yard", Config(kYard, "Yard"), "bridge.convert-tex.txt");
    const fs::path outside = MakeLargeFolder(install.FilesFolder() / "outside");
    const fs::path local = install.Root() / "UserData" / "local";
    ASSERT_EQ(install.Run({"validate", kShed}).out, kNoErrors);

    const struct {
        const char* what;
        std::function<void(const fs::path& copy)> link;
    } cases[] = {
        {"two loop links",
         [](const fs::path& copy) {
             fs::create_directory_symlink(".", copy / "a");
             fs::create_directory_symlink(".", copy / "b");
         }},
        {"a link to a large folder outside",
         [&](const fs::path& copy) { fs::create_directory_symlink(outside, copy / "outside"); }},
        {"a link to UserData/local",
         [&](const fs::path& copy) { fs::create_directory_symlink(local, copy / "local"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path copy = Edit(install, kShed);
        ASSERT_TRUE(fs::is_directory(copy));
        c.link(copy);
        const ToolResult validate = install.Run({"validate", kShed});
        EXPECT_FALSE(validate.timedOut);
        EXPECT_EQ(validate.out, kNoErrors);
        EXPECT_EQ(validate.exitCode, 0);
        ASSERT_EQ(install.Run({"revert", kShed}).exitCode, 0);
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
