// `validate` end to end over the installation's template set, one asset per kind: a minimal
// asset of every kind of the kind table finds its template, an old config of every kind the
// upgrade rewrites (and of every mesh-table builder) is accepted after its upgrade, and the
// value lists and asset references of the templates report what they should.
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
using e2e::ToolResult;
using e2e::WriteFile;

const char kNoTemplate[] = "There is no template for this kind of asset.";
const char kNotDefined[] = "is not defined for this kind of asset.";

// A one-triangle mesh with these attachment points.
std::string MeshWithPoints(const std::vector<std::string>& points) {
    meshtest::MeshSpec spec;
    spec.chunks.push_back(meshtest::Triangles(1));
    spec.attachments.emplace();
    for (const std::string& point : points)
        spec.attachments->push_back({point, {0, 0, 0}});
    return meshtest::WriteMesh(spec);
}

// The output lines that contain text.
std::vector<std::string> LinesWith(const std::string& out, const std::string& text) {
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// The 45 kinds of the kind table. Texture kinds name their texture file compulsorily.
TEST(ValidateKindsE2E, AMinimalAssetOfEveryKindFindsItsTemplate) {
    const struct {
        const char* kind;
        bool compulsoryTag;
    } kinds[] = {
        {"fixedtrack", false},
        {"bridge", false},
        {"spline", false},
        {"track", false},
        {"groundbrush", false},
        {"groundtexture", true},
        {"map", false},
        {"industry", false},
        {"profile", false},
        {"tutorial", false},
        {"scenery", false},
        {"mospeedboard", false},
        {"mosignal", false},
        {"mojunction", false},
        {"mocrossing", false},
        {"buildable", false},
        {"turntable", false},
        {"traincar", false},
        {"consist", false},
        {"water2", false},
        {"environment", false},
        {"engine", false},
        {"steam-engine", false},
        {"bogey", false},
        {"interior", false},
        {"pantograph", false},
        {"hornsound", false},
        {"enginesound", false},
        {"region", false},
        {"activity", false},
        {"behavior", false},
        {"drivercharacter", false},
        {"drivercommand", false},
        {"library", false},
        {"zri-render-plugin", false},
        {"servlet", false},
        {"gameplaymenu", false},
        {"product", false},
        {"product-category", false},
        {"html-asset", false},
        {"mesh", false},
        {"texture", true},
        {"tracksound", false},
        {"achievement-group", false},
        {"achievement-category", false},
    };
    ASSERT_EQ(std::size(kinds), 45u);
    Installation install;
    const fs::path folder = install.FilesFolder() / "kinds";
    int content = 3000;
    for (const auto& row : kinds) {
        WriteFile(folder / row.kind / "config.txt",
                  "kuid <kuid:414100:" + std::to_string(content++) + ">\nkind \"" + row.kind +
                      "\"\nusername \"A " + row.kind + "\"\nkodrin-build 3.3\n");
    }
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    content = 3000;
    for (const auto& row : kinds) {
        const std::string kuid = "<kuid:414100:" + std::to_string(content++) + ">";
        const ToolResult result = install.Run({"validate", kuid});
        EXPECT_FALSE(result.timedOut) << row.kind;
        EXPECT_TRUE(LinesWith(result.out, kNoTemplate).empty()) << row.kind << result.out;
        if (!row.compulsoryTag) {
            EXPECT_EQ(result.out, "OK (0 Errors, 0 Warnings)\n") << row.kind << result.err;
            continue;
        }
        EXPECT_EQ(LinesWith(result.out, "! " + kuid + " : The tag texture is missing").size(), 1u)
            << row.kind << result.out;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// Configs older than 2.90, one per kind row of the upgrade and per mesh-table builder. Every
// tag the upgrade writes or leaves is one the kind's template knows. Rows marked clean hold
// every file they name, so they validate without an error: the name effects with the old
// font tags, the night mesh, the attached tracks and the cameras are accepted as built.
// What the other rows find (meshes or texture files they name without holding) is not asked.
TEST(ValidateKindsE2E, AnOldConfigOfEveryUpgradedKindIsKnownAfterItsUpgrade) {
    const bool clean = true;
    const struct {
        const char* asset;
        const char* config;
        bool clean = false;
    } rows[] = {
        {"bogey", "kind \"bogey\"\nasset-filename \"wheels\"\nlight 1\n"},
        {"behavior", "kind \"behavior\"\nicon-texture \"icon.tga\"\n", clean},
        {"groundtexture", "kind \"groundtexture\"\nasset-filename \"grass\"\nrgb \"1,2\"\n"
                          "light 1\n"},
        {"texture", "kind \"texture\"\nasset-filename \"brick\"\nlight 1\n"},
        {"mesh", "kind \"mesh\"\nlight 1\nrgb \"10,20,30\"\n", clean},
        {"mojunction", "kind \"mojunction\"\nasset-filename \"points\"\nmode0 \"Left\"\n"
                       "mode1 \"right\"\n"},
        {"mocrossing", "kind \"mocrossing\"\nasset-filename \"crossing\"\nmode0 \"gate\"\n"
                       "track <kuid:414100:3901>\nroad <kuid:414100:3902>\n"},
        {"turntable",
         "kind \"turntable\"\nasset-filename \"table\"\nmode0 \"pit\"\n"
         "mode1 \"deck\"\ntrack <kuid:414100:3901>\n",
         clean},
        {"turntable-unloaded", "kind \"turntable\"\nasset-filename \"bare\"\nmode0 \"none\"\n"
                               "mode1 \"nothing\"\ntrack <kuid:414100:3901>\n"},
        {"traincar", "kind \"traincar\"\nasset-filename \"wagon\"\nbogey <kuid:414100:3903>\n"
                     "bogey-1-r <kuid:414100:3903>\nrunning-numbers\n{\n  0 \"1\"\n}\n"},
        {"traincar-lone-bogey", "kind \"traincar\"\nbogey-1 <kuid:414100:3903>\n", clean},
        {"track",
         "kind \"track\"\nasset-filename \"rails\"\nheight 1.0\nmini 1\n"
         "unit_mesh \"rails_unit\"\n",
         clean},
        {"bridge", "kind \"bridge\"\nasset-filename \"span\"\nheight 2.0\nmini 1\n", clean},
        {"scenery",
         "kind \"scenery\"\nasset-filename \"sign\"\nfontcolor \"255,255,255\"\n"
         "fontsize \"0.5\"\nnight \"sign_night\"\nbendy 1\n",
         clean},
        {"buildable", "kind \"buildable\"\nasset-filename \"shed\"\nauto-animation 1\n"},
        {"map", "kind \"map\"\nasset-filename \"route\"\nregion <kuid:414100:3904>\n", clean},
        {"interior",
         "kind \"interior\"\nasset-filename \"cab\"\nmesh \"cab/cab.im\"\n"
         "attachment\n{\n  seat\n  {\n    att \"a.seat\"\n"
         "    mesh \"seat/seat.im\"\n  }\n}\ncamera 1.0,2.0,3.0\n",
         clean},
        {"scripted",
         "kind \"scenery\"\nscriptlibrary \"lamp\"\nclasslibrary \"Lamp\"\n"
         "category-region-0 \"eu\"\ncategory-era-0 \"1950\"\n"
         "category-class \"BR\"\nauteur \"Someone\"\n",
         clean},
    };
    Installation install;
    const fs::path folder = install.FilesFolder() / "old";
    // Meshes whose attachment points the builders read: name points for the scenery's
    // name effects, track and road points for the crossing and the turntable.
    WriteFile(folder / "scenery" / "sign.im", MeshWithPoints({"a.name0", "a.name1"}));
    WriteFile(folder / "scenery" / "sign_night" / "sign_night.im", MeshWithPoints({}));
    WriteFile(folder / "mocrossing" / "gate" / "gate.im",
              MeshWithPoints({"a.road0a", "a.road0b", "a.track0a", "a.track0b"}));
    WriteFile(folder / "turntable" / "pit" / "pit.im",
              MeshWithPoints({"a.otrack0a", "a.otrack0b"}));
    WriteFile(folder / "turntable" / "deck" / "deck.im",
              MeshWithPoints({"a.itrack0a", "a.itrack0b"}));
    WriteFile(folder / "buildable" / "shed.im", MeshWithPoints({}));
    WriteFile(folder / "interior" / "cab" / "cab.im", MeshWithPoints({"a.seat"}));
    WriteFile(folder / "interior" / "seat" / "seat.im", MeshWithPoints({}));
    WriteFile(folder / "scripted" / "lamp.gs", "class Lamp {};\n");
    int content = 4000;
    for (const auto& row : rows) {
        WriteFile(folder / row.asset / "config.txt",
                  "kuid <kuid:414100:" + std::to_string(content++) + ">\nname \"Old " + row.asset +
                      "\"\n" + row.config);
    }
    const ToolResult installed = install.Run({"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    content = 4000;
    for (const auto& row : rows) {
        const ToolResult result =
            install.Run({"validate", "<kuid:414100:" + std::to_string(content++) + ">"});
        EXPECT_FALSE(result.timedOut) << row.asset;
        EXPECT_TRUE(LinesWith(result.out, kNotDefined).empty()) << row.asset << result.out;
        EXPECT_TRUE(LinesWith(result.out, kNoTemplate).empty()) << row.asset << result.out;
        if (row.clean) {
            EXPECT_NE(result.out.find("OK (0 Errors, "), std::string::npos)
                << row.asset << result.out;
        }
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// A class code that the value list does not hold, and a thumbnail that is no image, are
// errors of an asset that is otherwise clean.
TEST(ValidateKindsE2E, AValueOutsideItsListOrTypeIsAnError) {
    const struct {
        const char* extra;
        const char* finding;
    } cases[] = {
        {"category-class \"QQ\"\n",
         "The tag category-class in scenery has no value from its list."},
        {"thumbnails\n{\n  0\n  {\n    image \"icon.png\"\n    width 64\n    height 64\n  }\n}\n",
         "The tag image in 0 must name an image file (.bmp, .tga, .jpg, .texture)."},
    };
    Installation install;
    const fs::path folder = install.FilesFolder() / "listed";
    int content = 5000;
    for (const auto& row : cases) {
        WriteFile(folder / std::to_string(content) / "config.txt",
                  "kuid <kuid:414100:" + std::to_string(content) +
                      ">\nkind \"scenery\"\nusername \"Listed\"\nkodrin-build 3.3\n" + row.extra);
        ++content;
    }
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);
    content = 5000;
    for (const auto& row : cases) {
        const std::string kuid = "<kuid:414100:" + std::to_string(content++) + ">";
        const ToolResult result = install.Run({"validate", kuid});
        EXPECT_FALSE(result.timedOut) << row.extra;
        // Error findings of the folder stage reach the log even when every check passed.
        EXPECT_EQ(result.out, "- " + kuid + " : " + row.finding + "\nOK (1 Errors, 0 Warnings)\n")
            << result.err;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// References to other assets are looked up: a kuid-table entry naming an asset the
// database does not hold is reported, an obsolete-table entry is not looked up, and a
// bogey is accepted only when it is one.
TEST(ValidateKindsE2E, ReferencesToOtherAssetsAreLookedUp) {
    Installation install;
    const fs::path folder = install.FilesFolder() / "references";
    WriteFile(folder / "wheels" / "config.txt",
              "kuid <kuid:414100:6001>\nkind \"bogey\"\nusername \"Wheels\"\nkodrin-build 3.3\n"
              "category-class \"ZB\"\n");
    WriteFile(folder / "shed" / "config.txt",
              "kuid <kuid:414100:6002>\nkind \"scenery\"\nusername \"Shed\"\nkodrin-build 3.3\n"
              "category-class \"BR\"\n");
    WriteFile(folder / "wagon" / "config.txt",
              "kuid <kuid:414100:6003>\nkind \"traincar\"\nusername \"Wagon\"\n"
              "kodrin-build 3.3\nbogey <kuid:414100:6001>\n");
    WriteFile(folder / "odd-wagon" / "config.txt",
              "kuid <kuid:414100:6004>\nkind \"traincar\"\nusername \"Odd wagon\"\n"
              "kodrin-build 3.3\nbogey <kuid:414100:6002>\n"
              "kuid-table\n{\n  0 <kuid:414100:6901>\n  1 <kuid:414100:6001>\n}\n"
              "obsolete-table\n{\n  0 <kuid:414100:6902>\n}\n");
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);

    const ToolResult wagon = install.Run({"validate", "<kuid:414100:6003>"});
    EXPECT_FALSE(wagon.timedOut);
    EXPECT_EQ(wagon.out, "OK (0 Errors, 0 Warnings)\n") << wagon.err;

    const ToolResult odd = install.Run({"validate", "<kuid:414100:6004>"});
    EXPECT_FALSE(odd.timedOut);
    const std::string subject = " <kuid:414100:6004> : ";
    EXPECT_EQ(odd.out, "-" + subject +
                           "The asset <kuid:414100:6002> does not have a category that the tag "
                           "'bogey' accepts.\n" +
                           "!" + subject +
                           "The asset <kuid:414100:6901> is not in the asset database.\n" +
                           "OK (1 Errors, 1 Warnings)\n")
        << odd.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
