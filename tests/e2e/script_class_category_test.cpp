// `validate` end to end on scripted assets: the script class of a traincar must derive from
// Vehicle, of a signal from Signal, of a trackside scenery from Trackside, and of nothing
// else from them; the daemon's category of each asset is what the check reads. The same
// assets are then found by `searchbycategory` under their kinds' category codes. Configs
// without a kind, of an unknown kind or with an unknown class code still install, show the
// category they are filed under, and `validate` says what is wrong with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;
using e2e::WriteFile;

struct ScriptedAsset {
    int content;
    const char* kind;
    const char* tags; // config lines besides the common ones
    const char* base; // the script class's base class
    const char* out;  // what validate prints after the subject, or "" for a clean asset
};

const ScriptedAsset kAssets[] = {
    {7001, "traincar", "category-class \"AT\"\n", "Vehicle", ""},
    {7002, "mosignal", "trackside 2.5\n", "Signal", ""},
    {7003, "scenery", "category-class \"WX\"\ntrackside 4.0\n", "Trackside", ""},
    {7004, "scenery", "category-class \"ZX\"\n", "KodrinGameObject", ""},
    {7011, "traincar", "category-class \"XC\"\nengine 0\n", "KodrinGameObject",
     "Script class does not match asset kind (vehicle)."},
    {7012, "mosignal", "trackside 2.5\n", "KodrinGameObject",
     "Script class does not match asset kind (trackside)."},
    {7013, "scenery", "category-class \"ZX\"\ntrackside 4.0\n", "KodrinGameObject",
     "Script class does not match asset kind (trackside)."},
    {7014, "scenery", "category-class \"ZX\"\n", "Trackside",
     "Script class does not match asset kind (trackside)."},
};

std::string Tag(int content) {
    return "<kuid:414100:" + std::to_string(content) + ">";
}

void WriteScriptedAsset(const fs::path& folder, const ScriptedAsset& asset) {
    const fs::path at = folder / std::to_string(asset.content);
    WriteFile(at / "config.txt", "kuid " + Tag(asset.content) + "\nkind \"" + asset.kind +
                                     "\"\nusername \"Scripted " + asset.kind +
                                     "\"\nkodrin-build 3.3\nscript \"object.gs\"\n"
                                     "class \"Object\"\n" +
                                     asset.tags);
    WriteFile(at / "object.gs", std::string("include \"kodrin.gs\"\n\nclass Object isclass ") +
                                    asset.base + " {};\n");
}

std::string Expected(const ScriptedAsset& asset) {
    if (*asset.out == '\0') return "OK (0 Errors, 0 Warnings)\n";
    return "- " + Tag(asset.content) + " : " + asset.out + "\nOK (1 Errors, 0 Warnings)\n";
}

std::string Matches(const std::vector<int>& contents) {
    std::string out =
        "+ " + std::to_string(contents.size()) + " : assets matching the specified criteria\n";
    for (size_t i = 0; i < contents.size(); ++i)
        out += "+ #" + std::to_string(i) + " : " + Tag(contents[i]) + "\n";
    return out + "OK (0 Errors, 0 Warnings)\n";
}

TEST(ScriptClassCategoryE2E, ScriptClassesMustMatchTheCategoryOfTheirKind) {
    Installation install;
    const fs::path folder = install.FilesFolder() / "scripted";
    for (const ScriptedAsset& asset : kAssets)
        WriteScriptedAsset(folder, asset);
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    for (const ScriptedAsset& asset : kAssets) {
        const ToolResult result = install.Run({"validate", Tag(asset.content)});
        EXPECT_FALSE(result.timedOut) << asset.content;
        EXPECT_EQ(result.out, Expected(asset)) << asset.content << result.err;
        EXPECT_EQ(result.exitCode, 0) << asset.content;
    }

    const struct {
        const char* category;
        std::vector<int> contents;
    } searches[] = {
        {"TR", {7001, 7011}},
        {"SCEN", {7004, 7014}},
        {"TO", {7002, 7003, 7012, 7013}},
        {"?WA", {7002, 7012}},
    };
    for (const auto& search : searches) {
        const ToolResult result = install.Run({"searchbycategory", search.category});
        EXPECT_EQ(result.out, Matches(search.contents)) << search.category;
        EXPECT_EQ(result.exitCode, 0) << search.category;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

TEST(ScriptClassCategoryE2E, BadKindsAndClassCodesInstallAndValidateWithAClearError) {
    const struct {
        int content;
        const char* tags;
        const char* category;
        const char* finding;
    } cases[] = {
        {7101, "category-class \"BR\"\n", "", "The config has no kind."},
        {7102, "kind \"wagon\"\ncategory-class \"XC\"\n", "",
         "There is no template for this kind of asset."},
        {7103, "kind \"scenery\"\ncategory-class \"QQ\"\n", "SY;SCEN",
         "The tag category-class in scenery has no value from its list."},
    };
    Installation install;
    const fs::path folder = install.FilesFolder() / "bad";
    for (const auto& c : cases) {
        WriteFile(folder / std::to_string(c.content) / "config.txt",
                  "kuid " + Tag(c.content) + "\nusername \"Odd\"\nkodrin-build 3.3\n" + c.tags);
    }
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    for (const auto& c : cases) {
        const std::string kuid = Tag(c.content);
        EXPECT_EQ(install.Run({"status", kuid}).out, "+ " + kuid + " : eIadlmf : " + c.category +
                                                         " : Odd\nOK (0 Errors, 0 Warnings)\n");
        const ToolResult result = install.Run({"validate", kuid});
        EXPECT_FALSE(result.timedOut) << kuid;
        EXPECT_NE(result.out.find("- " + kuid + " : " + c.finding + "\n"), std::string::npos)
            << kuid << "\n"
            << result.out;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
