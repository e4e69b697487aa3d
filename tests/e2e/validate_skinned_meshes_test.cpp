// `validate` end to end on traincars whose meshes are skinned: a ".lm" with a bone table and
// an ".im" with bone influences, both drawn with the bump material, validate clean on the
// tool's own display; a LOD text mesh of version 1.005 loads; and a ".lm" whose bone table
// is a chain of 100,000 bones validates without ending the command host, which then
// validates the next asset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/content3d/lm_file_writer.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const std::string kClean = "OK (0 Errors, 0 Warnings)\n";

std::string Traincar(const char* kuid, const char* name, const std::string& mesh) {
    return std::string("kuid ") + kuid + "\nkind \"traincar\"\nusername \"" + name +
           "\"\nkodrin-build 3.3\ncategory-class \"XA\"\ncategory-region \"UK\"\n"
           "category-era \"1950s\"\nmesh-table\n{\n  default\n  {\n    mesh \"" +
           mesh + "\"\n    auto-create 1\n  }\n}\n";
}

void WriteBinary(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// One triangle drawn with the bump material, one blend weight per vertex.
meshtest::Geom SkinnedTriangle() {
    meshtest::Geom geom = meshtest::Triangles(1).geom;
    geom.weightMode = 1;
    return geom;
}

meshtest::Matl BumpMaterial() {
    meshtest::Matl matl;
    matl.name = "body.m.tbumptex";
    return matl;
}

// Two levels of the skinned triangle; every vertex follows the bone "hip".
std::string SkinnedBumpLm() {
    meshtest::LmSpec spec;
    spec.materials = {BumpMaterial()};
    spec.bones = std::vector<meshtest::LmBone>{{"hip", ""}};
    for (float distance : {0.0f, 100.0f}) {
        meshtest::LmLevel level;
        level.distance = distance;
        level.maxWeights = 1;
        level.maxBones = 1;
        level.chunks.push_back({0, SkinnedTriangle(), std::nullopt});
        level.lodb = {{meshtest::Group{0, {{0, 1}, {1, 1}, {2, 1}}}}};
        spec.levels.push_back(level);
    }
    return meshtest::WriteLm(spec);
}

std::string SkinnedBumpIm() {
    meshtest::MeshSpec spec;
    spec.maxWeights = 1;
    spec.maxBones = 1;
    meshtest::Chnk chunk;
    chunk.matl = BumpMaterial();
    chunk.geom = SkinnedTriangle();
    spec.chunks.push_back(chunk);
    spec.influences = std::vector<meshtest::Influence>{
        {"hip", "", {}, {meshtest::Group{0, {{0, 1}, {1, 1}, {2, 1}}}}}};
    return meshtest::WriteMesh(spec);
}

TEST(ValidateSkinnedMeshesE2E, SkinnedBumpMeshesValidateClean) {
    Installation install;
    const fs::path group = install.FilesFolder() / "cars";
    WriteBinary(group / "lod_car" / "config.txt",
                Traincar("<kuid:414100:2401>", "Skinned LOD car", "car.lm"));
    WriteBinary(group / "lod_car" / "car.lm", SkinnedBumpLm());
    WriteBinary(group / "im_car" / "config.txt",
                Traincar("<kuid:414100:2402>", "Skinned car", "car.im"));
    WriteBinary(group / "im_car" / "car.im", SkinnedBumpIm());
    ASSERT_EQ(install.Run({"installfrompath", group.string()}).exitCode, 0);

    for (const char* kuid : {"<kuid:414100:2401>", "<kuid:414100:2402>"}) {
        const ToolResult result = install.Run({"validate", kuid});
        EXPECT_FALSE(result.timedOut) << kuid;
        EXPECT_EQ(result.out, kClean) << kuid << "\n" << result.err;
    }
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

TEST(ValidateSkinnedMeshesE2E, ALodTextMeshOfVersion1005Loads) {
    Installation install;
    const fs::path group = install.FilesFolder() / "text";
    WriteBinary(group / "car" / "config.txt",
                Traincar("<kuid:414100:2403>", "Text LOD car", "car.lm.txt"));
    WriteBinary(
        group / "car" / "car.lm.txt",
        "version 1.005\nmesh 0 {\n  name \"near.im\"\n}\nmesh 50 {\n  name \"far.im\"\n}\n");
    meshtest::MeshSpec part;
    part.chunks.push_back(meshtest::Triangles(1));
    WriteBinary(group / "car" / "near.im", meshtest::WriteMesh(part));
    WriteBinary(group / "car" / "far.im", meshtest::WriteMesh(part));

    ASSERT_EQ(install.Run({"installfrompath", group.string()}).exitCode, 0);
    const ToolResult result = install.Run({"validate", "<kuid:414100:2403>"});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, kClean) << result.err;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

// Both runs go through the one command host the daemon starts: the chain must leave it
// alive to validate the next asset.
TEST(ValidateSkinnedMeshesE2E, ABoneChainOf100000LeavesTheHostToValidateTheNextAsset) {
    Installation install;
    install.RecordDaemon();
    const fs::path group = install.FilesFolder() / "chains";
    WriteBinary(group / "chain" / "config.txt",
                Traincar("<kuid:414100:2404>", "Chain car", "chain.lm"));
    WriteBinary(group / "chain" / "chain.lm", meshtest::WriteLm(meshtest::BoneChain(100000)));
    meshtest::MeshSpec plain;
    plain.chunks.push_back(meshtest::Triangles(1));
    WriteBinary(group / "next" / "config.txt",
                Traincar("<kuid:414100:2405>", "Next car", "car.im"));
    WriteBinary(group / "next" / "car.im", meshtest::WriteMesh(plain));
    ASSERT_EQ(install.Run({"installfrompath", group.string()}).exitCode, 0);

    const ToolResult chain = install.Run({"validate", "<kuid:414100:2404>"});
    EXPECT_FALSE(chain.timedOut);
    EXPECT_EQ(chain.out, kClean) << chain.err;
    const ToolResult next = install.Run({"validate", "<kuid:414100:2405>"});
    EXPECT_FALSE(next.timedOut);
    EXPECT_EQ(next.out, kClean) << next.err;
    // One command host registered: the one that validated the chain validated the next.
    const std::string record = install.DaemonRecord();
    std::istringstream lines(record);
    size_t hosts = 0;
    for (std::string line; std::getline(lines, line);)
        hosts += line.rfind("host ", 0) == 0 && line.find(" registered") != std::string::npos;
    EXPECT_EQ(hosts, 1u) << record;
    EXPECT_EQ(install.Run({"closekavdaemon"}).exitCode, 0);
}

} // namespace
