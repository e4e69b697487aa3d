// Keywords given with importkeywords against a config that gives keywords of its own, through
// the real tool and daemon: an install over the asset and a commit keep them while the config
// gives the keywords it gave before, and when it gives others, those take their place, the
// command still succeeds, and a warning names the keywords that gave way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asset_copies.h"
#include "backed_up_keywords.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const std::string kKuid = "<kuid:414100:7702>";

std::string ShedConfig(const std::string& keywords) {
    return "kuid " + kKuid + "\nkind \"scenery\"\nusername \"Shed\"\ncategory-keyword \"" +
           keywords + "\"\n";
}

// A new version of the shed, installed over it.
ToolResult InstallOver(Installation& install, const std::string& keywords) {
    const fs::path folder = install.FilesFolder() / "new" / "asset";
    e2e::WriteFile(folder / "config.txt", ShedConfig(keywords));
    return install.Run({"installfrompath", folder.parent_path().string()});
}

// An edit of the shed's config, committed.
ToolResult EditAndCommit(Installation& install, const std::string& keywords) {
    const ToolResult edit = install.Run({"edit", kKuid});
    EXPECT_EQ(edit.exitCode, 0) << edit.out;
    e2e::WriteFile(install.UserData("editing/kuid_414100_7702_0/config.txt"), ShedConfig(keywords));
    return install.Run({"commit", kKuid});
}

TEST(ImportedKeywordsE2E, AConfigWhoseKeywordsChangedTakesTheirPlaceWithAWarning) {
    const struct {
        const char* what;
        ToolResult (*change)(Installation&, const std::string&);
        const char* done; // what the command says of the asset when it is done, if anything
    } ways[] = {
        {"installfrompath", InstallOver,
         "+ <kuid:414100:7702> : Installed, replacing the earlier "
         "copy.\n"},
        {"commit", EditAndCommit, ""},
    };
    const std::string warning =
        "! " + kKuid +
        " : The keywords \"rkw7702\", which the database was given (importkeywords), gave way to "
        "those of the asset's config, \"brick;crate\", which differ from those it gave before "
        "(\"brick;box\").\n";
    for (const auto& way : ways) {
        for (const char* keywords : {"brick;box", "brick;crate"}) {
            SCOPED_TRACE(std::string(way.what) + ", " + keywords);
            Installation install;
            const fs::path source = install.FilesFolder() / "shed" / "asset";
            e2e::WriteFile(source / "config.txt", ShedConfig("brick;box"));
            ASSERT_EQ(install.Run({"installfrompath", source.parent_path().string()}).exitCode, 0);
            install.WriteFile("KeywordsDump.dat", kKuid + " \"rkw7702\"\r\n");
            ASSERT_EQ(install.Run({"importkeywords"}).out, e2e::kCleanRun);

            const ToolResult result = way.change(install, keywords);
            const bool same = std::string(keywords) == "brick;box";
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.out, same ? std::string(way.done) + e2e::kCleanRun
                                       : warning + way.done + "OK (0 Errors, 1 Warnings)\n");
            EXPECT_EQ(e2e::BackedUpKeywords(install, kKuid), same ? "rkw7702" : keywords);
        }
    }
}

} // namespace
