// `validate` end to end on assets with meshes: the installed tool loads the meshes a mesh
// table names (files made by the mesh tests' writer) with the textures their materials
// name. A mesh whose texture `compresstexture` converted validates clean; a LOD mesh that
// draws badly is warned about; in one command host, an alias asset's missing mesh goes
// unreported and a later asset's is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_paths.h"
#include "test_images.h"
#include "tests/content3d/lm_file_writer.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

// A one-triangle mesh whose material names texture (none when empty).
std::string Mesh(const std::string& texture = "") {
    meshtest::MeshSpec spec;
    spec.chunks.push_back(meshtest::Triangles(1));
    if (!texture.empty()) spec.chunks[0].matl.textures.push_back({0, texture, 1});
    return meshtest::WriteMesh(spec);
}

// A scenery config with a mesh table of a body mesh and a shadow mesh.
std::string SceneryWithMeshes(const char* kuid, const char* name, const std::string& extra,
                              const char* body, const char* shadow) {
    return std::string("kuid ") + kuid + "\nkind \"scenery\"\nusername \"" + name +
           "\"\nkodrin-build 3.3\ncategory-class \"BR\"\ncategory-region \"UK\"\n"
           "category-era \"1950s\"\n" +
           extra + "mesh-table\n{\n  default\n  {\n    mesh \"" + body +
           "\"\n    auto-create 1\n  }\n  shadow\n  {\n    mesh \"" + shadow + "\"\n  }\n}\n";
}

void WriteBinary(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(ValidateMeshesE2E, AMeshWithAConvertedTextureValidatesClean) {
    Installation install;
    const fs::path barn = install.Root() / "data" / "barns" / "barn";
    WriteBinary(barn / "config.txt",
                SceneryWithMeshes("<kuid:414100:2301>", "Barn", "", "barn.im", "barn_shadow.im"));
    WriteBinary(barn / "barn.im", Mesh("barn.texture"));
    WriteBinary(barn / "barn_shadow.im", Mesh());
    WriteBinary(barn / "barn.texture.txt", "Primary=barn.tga\r\nTile=st\r\n");
    WriteBinary(barn / "barn.tga", e2e::SolidTga(64, 64));
    const ToolResult converted = install.Run({"compresstexture", barn.parent_path().string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
    ASSERT_TRUE(fs::exists(barn / "barn.texture"));
    ASSERT_EQ(install.Run({"installfrompath", barn.parent_path().string()}).exitCode, 0);

    const ToolResult result = install.Run({"validate", "<kuid:414100:2301>"});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, "OK (0 Errors, 0 Warnings)\n") << result.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

TEST(ValidateMeshesE2E, ALODMeshOfOneSmallLevelIsWarnedAbout) {
    Installation install;
    const fs::path tower = install.FilesFolder() / "towers" / "tower";
    WriteBinary(tower / "config.txt",
                SceneryWithMeshes("<kuid:414100:2304>", "Tower", "", "tower.lm", "shadow.im"));
    meshtest::LmSpec lod;
    lod.levels.push_back(meshtest::TriangleLevel(0));
    WriteBinary(tower / "tower.lm", meshtest::WriteLm(lod));
    WriteBinary(tower / "shadow.im", Mesh());
    ASSERT_EQ(install.Run({"installfrompath", tower.parent_path().string()}).exitCode, 0);

    const ToolResult result = install.Run({"validate", "<kuid:414100:2304>"});
    EXPECT_FALSE(result.timedOut);
    const std::string subject = "! <kuid:414100:2304> : ";
    EXPECT_EQ(result.out,
              subject +
                  "The LOD mesh tower.lm has no attachment points and no animations: it "
                  "cannot share its levels' work.\n" +
                  subject + "The LOD mesh tower.lm has a single level.\n" + subject +
                  "The last level of the LOD mesh tower.lm has fewer than 300 faces; a plain "
                  "mesh draws it faster.\n" +
                  "OK (0 Errors, 3 Warnings)\n")
        << result.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

TEST(ValidateMeshesE2E, AnAliasLeavesTheNextAssetsMissingMeshReported) {
    Installation install;
    ASSERT_EQ(install.Run({"installfrompath", (test_support::SourceTree() / "examples").string()})
                  .exitCode,
              0);
    const fs::path folder = install.FilesFolder() / "sheds";
    WriteBinary(folder / "alias" / "config.txt",
                SceneryWithMeshes("<kuid:414100:2302>", "Alias shed", "alias <kuid:414100:1002>\n",
                                  "shed.im", "shed_shadow.im"));
    WriteBinary(
        folder / "plain" / "config.txt",
        SceneryWithMeshes("<kuid:414100:2303>", "Plain shed", "", "shed.im", "shed_shadow.im"));
    for (const char* asset : {"alias", "plain"})
        WriteBinary(folder / asset / "shed_shadow.im", Mesh());
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);

    const ToolResult alias = install.Run({"validate", "<kuid:414100:2302>"});
    EXPECT_FALSE(alias.timedOut);
    EXPECT_EQ(alias.out.find("Cannot load the mesh"), std::string::npos) << alias.out;
    const ToolResult plain = install.Run({"validate", "<kuid:414100:2303>"});
    EXPECT_FALSE(plain.timedOut);
    EXPECT_EQ(plain.out, "- <kuid:414100:2303> : Cannot load the mesh shed.im.\n"
                         "OK (1 Errors, 0 Warnings)\n")
        << plain.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// An old crossing's upgrade loads its gate mesh and the animation it names; when that
// animation cannot be added, the one finding is the mesh check's.
TEST(ValidateMeshesE2E, AnOldCrossingsFailedAnimationIsReportedOnce) {
    Installation install;
    const fs::path crossing = install.FilesFolder() / "crossings" / "crossing";
    WriteBinary(crossing / "config.txt",
                "kuid <kuid:414100:2305>\nkind \"mocrossing\"\nname \"Crossing\"\n"
                "asset-filename \"crossing\"\nmode0 \"gate\"\n");
    WriteBinary(crossing / "gate" / "gate.im", Mesh());
    WriteBinary(crossing / "gate" / "anim.kin", "KIN");
    ASSERT_EQ(install.Run({"installfrompath", crossing.parent_path().string()}).exitCode, 0);

    const ToolResult result = install.Run({"validate", "<kuid:414100:2305>"});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, "- <kuid:414100:2305> : Cannot add the animation "
                          "gate/anim.kin: the mesh has no skeleton.\n"
                          "OK (1 Errors, 0 Warnings)\n")
        << result.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// A mesh named through "..", through a link to a file or through a link to a folder leads
// out of the asset to a mesh that would make the asset clean: the tag gets a finding that
// names it and the file, and the mesh is not read. The same mesh inside validates clean.
TEST(ValidateMeshesE2E, AMeshOutsideTheAssetFolderIsNotRead) {
    Installation install;
    const fs::path outside = install.FilesFolder() / "outside";
    WriteBinary(outside / "p.im", Mesh());
    const fs::path folder = install.FilesFolder() / "leaks";
    const struct {
        const char* content;
        const char* mesh; // empty: the climbing path to the mesh outside
        bool clean;
    } cases[] = {
        {"2311", "", false},
        {"2312", "link.im", false},
        {"2313", "linked/p.im", false},
        {"2314", "p.im", true},
    };
    for (const auto& c : cases) {
        const std::string kuid = std::string("<kuid:414100:") + c.content + ">";
        WriteBinary(folder / c.content / "config.txt",
                    SceneryWithMeshes(kuid.c_str(), "Leak", "", "p.im", "shadow.im"));
        WriteBinary(folder / c.content / "shadow.im", Mesh());
    }
    ASSERT_EQ(install.Run({"installfrompath", folder.string()}).exitCode, 0);
    const fs::path local = install.Root() / "UserData" / "local";
    for (const auto& c : cases) {
        const std::string kuid = std::string("<kuid:414100:") + c.content + ">";
        const fs::path installed = local / (std::string("kuid_414100_") + c.content + "_0");
        ASSERT_TRUE(fs::exists(installed / "config.txt")) << installed;
        std::string mesh = c.mesh;
        if (mesh.empty()) mesh = fs::relative(outside / "p.im", installed).generic_string();
        if (mesh == "link.im") fs::create_symlink(outside / "p.im", installed / "link.im");
        if (mesh == "linked/p.im") fs::create_directory_symlink(outside, installed / "linked");
        if (c.clean) fs::copy_file(outside / "p.im", installed / "p.im");
        WriteBinary(installed / "config.txt",
                    SceneryWithMeshes(kuid.c_str(), "Leak", "", mesh.c_str(), "shadow.im"));

        const ToolResult result = install.Run({"validate", kuid});
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        const std::string expected =
            c.clean ? std::string("OK (0 Errors, 0 Warnings)\n")
                    : "- " + kuid + " : The tag mesh in default names " + mesh +
                          ", which lies outside the asset folder; it is not read.\n"
                          "OK (1 Errors, 0 Warnings)\n";
        EXPECT_EQ(result.out, expected) << mesh << result.err;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// Findings name the files they are about as the user sees the asset: relative to its
// folder, with "/". An attachment that the mesh directly in the asset folder lacks names
// that mesh; each of two progressive meshes is named; a one-texture material given its
// texture in another slot says so, although the texture file is there and loads.
TEST(ValidateMeshesE2E, FindingsNameTheFilesOfTheAsset) {
    Installation install;
    const fs::path lamp = install.FilesFolder() / "lamps" / "lamp";
    WriteBinary(lamp / "config.txt",
                "kuid <kuid:414100:2321>\nkind \"scenery\"\nusername \"Lamp\"\n"
                "kodrin-build 3.3\ncategory-class \"BR\"\ncategory-region \"UK\"\n"
                "category-era \"1950s\"\nmesh-table\n{\n"
                "  default\n  {\n    mesh \"body.im\"\n    auto-create 1\n  }\n"
                "  light\n  {\n    mesh \"lamp/lamp.im\"\n    att \"a.nowhere\"\n"
                "    att-parent \"default\"\n  }\n"
                "  old-one\n  {\n    mesh \"one.pm\"\n  }\n"
                "  old-two\n  {\n    mesh \"old/two.pm\"\n  }\n"
                "  shadow\n  {\n    mesh \"shadow.im\"\n  }\n}\n");
    WriteBinary(lamp / "body.im", Mesh());
    WriteBinary(lamp / "shadow.im", Mesh());
    meshtest::MeshSpec slotted;
    slotted.chunks.push_back(meshtest::Triangles(1));
    slotted.chunks[0].matl.textures.push_back({1, "normal.tga", 1});
    WriteBinary(lamp / "lamp" / "lamp.im", meshtest::WriteMesh(slotted));
    WriteBinary(lamp / "lamp" / "normal.tga", e2e::SolidTga(64, 64));
    WriteBinary(lamp / "one.pm", "PM");
    WriteBinary(lamp / "old" / "two.pm", "PM");
    ASSERT_EQ(install.Run({"installfrompath", lamp.parent_path().string()}).exitCode, 0);

    const ToolResult result = install.Run({"validate", "<kuid:414100:2321>"});
    EXPECT_FALSE(result.timedOut);
    const std::string subject = "<kuid:414100:2321> : ";
    for (const char* line : {
             "'a.nowhere' in light is not an attachment point of the mesh body.im.",
             "The mesh one.pm is a progressive mesh (.pm), which is no longer supported",
             "The mesh old/two.pm is a progressive mesh (.pm), which is no longer supported",
             "The texture lamp/normal.tga of the mesh lamp/lamp.im is set in slot 1, which its "
             "material does not have.",
         })
        EXPECT_NE(result.out.find(subject + line), std::string::npos) << line << "\n" << result.out;
    EXPECT_EQ(result.out.find('\\'), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Cannot load the texture"), std::string::npos) << result.out;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
