// `validate` end to end on old scripted configs: the script and class they name with the
// old keys (`scriptlibrary`, `classlibrary`) are the ones the script stage compiles and
// links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;
using e2e::WriteFile;

// An old scenery config (no build stamp) with these script lines.
std::string OldScenery(int content, const std::string& script) {
    return "kuid <kuid:414100:" + std::to_string(content) +
           ">\nkind \"scenery\"\nname \"Old lamp\"\ncategory-class \"BR\"\n"
           "category-region-0 \"UK\"\ncategory-era-0 \"1950\"\n" +
           script;
}

TEST(ValidateOldScriptsE2E, TheOldScriptKeysNameWhatIsLinked) {
    const struct {
        const char* asset;
        std::string script;
        std::string out;
    } cases[] = {
        // The class is named in another case than the file.
        {"lamp", "scriptlibrary \"lamp\"\nclasslibrary \"Lamp\"\n", "OK (0 Errors, 0 Warnings)\n"},
        {"lamp", "scriptlibrary \"lamp\"\nclasslibrary \"Nowhere\"\n",
         "- <kuid:414100:5001> : Unable to link compiled script class.\n"
         "OK (1 Errors, 0 Warnings)\n"},
    };
    int content = 5000;
    Installation install;
    const fs::path folder = install.FilesFolder() / "old";
    for (const auto& c : cases) {
        const fs::path asset = folder / (c.asset + std::to_string(content));
        WriteFile(asset / "config.txt", OldScenery(content++, c.script));
        WriteFile(asset / "lamp.gs", "class Lamp {};\n");
    }
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    content = 5000;
    for (const auto& c : cases) {
        const ToolResult result =
            install.Run({"validate", "<kuid:414100:" + std::to_string(content++) + ">"});
        EXPECT_EQ(result.out, c.out) << c.script << result.err;
        EXPECT_EQ(result.exitCode, 0);
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
