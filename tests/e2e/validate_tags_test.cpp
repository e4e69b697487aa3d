// `validate` end to end on tags that the tool's own steps read or write: a correct asset
// carrying any of them validates clean, an old config keeps only tags its kind defines after
// the upgrade, and a consist made by `importconsists` names its KUID and validates clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/content3d/mesh_file_writer.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;
using e2e::WriteFile;

const char kTagNotDefined[] = "is not defined for this kind of asset.";

std::string Kuid(int content) {
    return "<kuid:414100:" + std::to_string(content) + ">";
}

std::string Head(int content, const std::string& kind) {
    return "kuid " + Kuid(content) + "\nkind \"" + kind + "\"\nusername \"A " + kind +
           "\"\nkodrin-build 3.3\n";
}

// Assets the cases refer to: a shed (scenery) and a wagon (traincar).
const int kShedContent = 7001;
const int kWagonContent = 7002;

void WriteReferencedAssets(const fs::path& folder) {
    WriteFile(folder / "shed" / "config.txt",
              Head(kShedContent, "scenery") + "category-class \"BR\"\n");
    WriteFile(folder / "wagon" / "config.txt", Head(kWagonContent, "traincar"));
}

std::string ManyEntries(int count, const std::string& value) {
    std::string entries;
    for (int n = 0; n < count; ++n)
        entries += "  " + std::to_string(n) + " " + value + "\n";
    return entries;
}

TEST(ValidateTagsE2E, ACorrectAssetCarryingEachTagValidatesClean) {
    const std::string shed = Kuid(kShedContent);
    const struct {
        const char* kind;
        std::string tags;
    } cases[] = {
        {"scenery", "string-table\n{\n  name \"Shed\"\n  greeting \"Hello\"\n}\n"
                    "string-table-de\n{\n  greeting \"Hallo\"\n}\n"},
        {"scenery", "kuid-table\n{\n  shed " + shed + "\n" + ManyEntries(40, shed) + "}\n"},
        {"scenery", "script-include-table\n{\n  tools " + shed + "\n}\n"},
        {"scenery", "obsolete-table\n{\n  older <kuid:414100:7999>\n}\n"},
        {"consist", "consist-list\n{\n  car-0\n  {\n    car-kuid " + Kuid(kWagonContent) +
                        "\n    car-num 3\n    car-dir 1\n  }\n}\n"
                        "kuid-table\n{\n  0 " +
                        Kuid(kWagonContent) + "\n}\n"},
        {"scenery", "scriptlibrary \"lamp\"\nscriptclass \"Lamp\"\n"},
        {"mospeedboard", "trackside 2.5\n"},
        {"industry", "queues\n{\n  coal\n  {\n    size 30\n    initial-count 10\n"
                     "    product-kuid " +
                         shed +
                         "\n  }\n"
                         "  empty\n  {\n    size 10\n    initial-count 0\n  }\n}\n"},
        {"scenery", "website \"https://example.org/shed\"\n"
                    "extensions\n{\n  shop-code \"S-12\"\n  shop\n  {\n    shelf \"3\"\n  }\n}\n"},
        {"scenery", "category-keyword \"shed;brick\"\n"},
        {"scenery", "category-era \"1810s\"\n"},
        {"scenery", "category-era \"1840s\"\n"},
        {"scenery", "category-region \"USA\"\n"},
        {"scenery", "category-region \"Britain\"\n"},
        {"scenery", "category-region \"Generic\"\n"},
    };
    Installation install;
    const fs::path folder = install.FilesFolder() / "tags";
    WriteReferencedAssets(folder);
    int content = 7100;
    for (const auto& c : cases) {
        const fs::path asset = folder / std::to_string(content);
        WriteFile(asset / "config.txt", Head(content++, c.kind) + c.tags);
        if (c.tags.find("scriptlibrary") != std::string::npos)
            WriteFile(asset / "lamp.gs", "class Lamp {};\n");
    }
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    content = 7100;
    for (const auto& c : cases) {
        const ToolResult result = install.Run({"validate", Kuid(content++)});
        EXPECT_FALSE(result.timedOut) << c.tags;
        EXPECT_EQ(result.out, kNoErrors) << c.tags << result.err;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// The free-keyed containers still check what their entries hold: a queue that starts full
// names its product, and a labelled kuid-table entry is looked up like a numbered one.
TEST(ValidateTagsE2E, FreeKeyedEntriesAreStillChecked) {
    Installation install;
    const fs::path folder = install.FilesFolder() / "checked";
    WriteFile(folder / "mine" / "config.txt",
              Head(7200, "industry") +
                  "queues\n{\n  coal\n  {\n    size 30\n    initial-count 10\n  }\n}\n"
                  "kuid-table\n{\n  shed <kuid:414100:7998>\n}\n");
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);
    const ToolResult result = install.Run({"validate", Kuid(7200)});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out,
              "- <kuid:414100:7200> : The tag initial-count needs the tag product-kuid.\n"
              "! <kuid:414100:7200> : The asset <kuid:414100:7998> is not in the asset database.\n"
              "OK (1 Errors, 1 Warnings)\n")
        << result.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// Configs older than 2.90 keep these tags through the upgrade: shadows of tracks and
// bridges, a track's height and mini size, a junction's modes and an interior's mesh when
// there is no asset-filename to rebuild them from, bogeys past a gap in the numbering, and
// the named entries of a sound list.
TEST(ValidateTagsE2E, TheTagsAnOldConfigKeepsAreDefined) {
    const std::string bogey = Kuid(7301);
    const struct {
        const char* asset;
        std::string config;
    } rows[] = {
        {"track", "kind \"track\"\nasset-filename \"rails\"\ncasts_shadows 1\n"},
        {"bare-track", "kind \"track\"\nheight 0.2\nmini 1\ncasts_shadows 1\n"},
        {"bridge", "kind \"bridge\"\nasset-filename \"span\"\nheight -2.0\ncasts_shadows 1\n"},
        {"junction", "kind \"mojunction\"\nmode0 \"left\"\nmode1 \"right\"\n"},
        {"interior", "kind \"interior\"\nmesh \"cab/cab.im\"\n"},
        {"wagon", "kind \"traincar\"\nbogey " + bogey + "\nbogey-1 " + bogey + "\nbogey-3 " +
                      bogey + "\nbogey-4-r " + bogey + "\n"},
        {"bell", "kind \"scenery\"\nsoundscript\n{\n  bell\n  {\n    sound\n    {\n"
                 "      bell.wav\n      distance \"10, 200\"\n    }\n  }\n}\n"},
    };
    Installation install;
    const fs::path folder = install.FilesFolder() / "old";
    WriteFile(folder / "bogey" / "config.txt", Head(7301, "bogey") + "category-class \"ZB\"\n");
    meshtest::MeshSpec cab;
    cab.chunks.push_back(meshtest::Triangles(1));
    WriteFile(folder / "interior" / "cab" / "cab.im", meshtest::WriteMesh(cab));
    int content = 7310;
    for (const auto& row : rows) {
        WriteFile(folder / row.asset / "config.txt",
                  "kuid " + Kuid(content++) + "\nname \"Old " + row.asset + "\"\n" + row.config);
    }
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);
    content = 7310;
    for (const auto& row : rows) {
        const ToolResult result = install.Run({"validate", Kuid(content++)});
        EXPECT_FALSE(result.timedOut) << row.asset;
        EXPECT_EQ(result.out.find(kTagNotDefined), std::string::npos) << row.asset << result.out;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// The KUIDs `searchbycategory` lists, in its order.
std::vector<std::string> Listed(const std::string& out) {
    std::istringstream in(out);
    std::vector<std::string> kuids;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" : <kuid");
        if (line.rfind("+ #", 0) == 0 && at != std::string::npos)
            kuids.push_back(line.substr(at + 3));
    }
    return kuids;
}

// A consist made by importconsists names the KUID the daemon gave it, so its findings and
// its script stage concern that asset: it validates clean.
TEST(ValidateTagsE2E, AnImportedConsistValidatesClean) {
    Installation install;
    const fs::path folder = install.FilesFolder() / "cars";
    WriteReferencedAssets(folder);
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);
    std::string cars;
    for (int n = 0; n < 3; ++n) {
        cars += "    car-" + std::to_string(n) + " " + Kuid(kWagonContent) + "\r\n    num-" +
                std::to_string(n) + " " + std::to_string(100 + n) + "\r\n";
    }
    std::ofstream(install.FilesFolder() / "consists.txt", std::ios::binary)
        << "train-0\r\n{\r\n  name \"Wagons\"\r\n  list\r\n  {\r\n" + cars +
               "    dir-1 1\r\n"
               "  }\r\n}\r\n";
    const ToolResult imported =
        install.Run({"importconsists", "consists.txt"}, install.FilesFolder());
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;

    const std::vector<std::string> consists = Listed(install.Run({"searchbycategory", "CN"}).out);
    ASSERT_EQ(consists.size(), 1u);
    const ToolResult config = install.Run({"printconfig", consists[0]});
    EXPECT_NE(config.out.find("kuid                                    " + consists[0]),
              std::string::npos)
        << config.out;
    const ToolResult result = install.Run({"validate", consists[0]});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, kNoErrors) << result.err; // no finding under <NULL> either
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
