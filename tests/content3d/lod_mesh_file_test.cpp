// The ".lm" LOD mesh file: a one-level file laid out byte by byte, the reader's refusals,
// its level and distance rules, a long bone chain, and Write giving back what was read.
#include <gtest/gtest.h>

#include <string>

#include "content3d/mesh/influence_mesh.h"
#include "content3d/mesh/lod_mesh_resource.h"
#include "content3d/mesh/mesh_data.h"
#include "lm_file_writer.h"
#include "mesh_test_support.h"

namespace {

using meshtest::LmSpec;
using meshtest::TriangleLevel;

class LodMeshFileTest : public MeshTest {
  protected:
    // The result code of loading bytes as an ".lm" definition (kept in lod).
    int LoadLm(const std::string& bytes, const std::string& name = "mesh.lm") {
        // Resource returns null when no resource is made from the bytes; -1 is returned before a
        // definition is created, so lod keeps whatever the previous load left.
        Kiv::KodrinGeometryBaseResource* resource = Resource(name, bytes);
        if (!resource) return -1;
        // A fresh definition replaces lod before OpenFile runs, so after a failed load lod holds
        // the failed definition, not the earlier one.
        lod = std::make_unique<Kiv::KodrinIndexedMeshLODDefinition>(Kiv::MeshLoaderSettings{});
        // OpenFile's failure code is handed back as it is, and LoadBinary is never reached.
        const int opened = lod->OpenFile(*resource, name.c_str());
        if (opened != Kiv::RES_OK) return opened;
        return lod->LoadBinary(kernel.GetDisplay(), kernel.GetMaterialManager(), resource,
                               name.c_str(), kernel.GetDisplay()->GetDefaultVertexColor());
    }
    // The spec goes through WriteLm and loads under the default name "mesh.lm", replacing lod like
    // the byte overload does.
    int LoadLm(const LmSpec& spec) { return LoadLm(meshtest::WriteLm(spec)); }

    // The definition from the latest LoadLm. Tests that load in a loop and check lod afterwards
    // see only the last case.
    std::unique_ptr<Kiv::KodrinIndexedMeshLODDefinition> lod;
};

// One level (distance 0) of one triangle with one material "body", laid out by hand.
std::string OneTriangleLm() {
    // Each chunk's size counts the bytes after its own size field, from the version word to the
    // chunk's end. For example, INFO's 64 is the 4-byte version, 7 floats (28), two words (8), 5
    // floats (20) and the named-part count (4).
    meshtest::Out o;
    o.Tag("KIRF");
    // 382 is 4 for "LODM", plus INFO 72 (8 + 64), MATT 108 (8 + 100), and MESH 198 (8 + 190).
    o.U32(382); // everything after this count
    o.Tag("LODM");
    o.Tag("INFO");
    o.U32(64);
    o.U32(100);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f})
        o.F32(f); // position, orientation
    o.U32(1);     // levels
    o.U32(0);     // calcPoint
    for (float f : {0.f, 1.f, 0.f, 0.f, 0.f})
        o.F32(f); // offset, multiplier, cut-offs
    o.U32(0);     // named parts
    o.Tag("MATT");
    // MATT's 100 is its version (4), the material count (4), and the whole MATL chunk: 8 bytes of
    // tag and size plus 84.
    o.U32(100);
    o.U32(100);
    o.U32(1);
    o.Tag("MATL");
    o.U32(84);
    o.U32(103);
    o.U32(5); // "body" + NUL
    // Five name bytes are announced but eight are written, so the bytes after the name start on a
    // four-byte boundary.
    o.bytes.append("body\0\0\0\0", 8);
    o.U32(0); // properties
    o.U32(0); // flag
    o.F32(1); // opacity
    for (int i = 0; i < 12; ++i)
        o.F32(i < 9 ? 1.0f : 2.0f); // colour 4 stored doubled
    o.F32(20);                      // power
    o.U32(0);                       // textures
    o.Tag("MESH");
    // MESH's 190 is the version, four header words (16), and the whole LCHK chunk: 8 + 162.
    o.U32(190);
    o.U32(100);
    o.U32(1); // chunks
    o.U32(0); // max weights
    o.U32(0); // max bones
    o.F32(0); // distance
    o.Tag("LCHK");
    o.U32(162);
    o.U32(100);
    o.U32(0); // chunk index
    o.U32(0); // material index
    o.Tag("GEOM");
    // GEOM's 142 is the version plus nine header words (40), 15 vertex floats (60), three 16-bit
    // indices (6) and nine trailing floats (36).
    o.U32(142);
    o.U32(201);
    o.U32(1); // triangle list
    o.U32(0); // extra flags
    o.F32(0); // hint value
    o.U32(3); // vertices
    o.U32(1); // faces
    o.U32(3); // indices
    o.U32(0); // face normals: none for a list
    o.U32(0); // weight mode
    o.U32(0); // empty chunk material name
    // Each vertex is five floats: the position first, then two more values.
    const float vertices[3][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0.5f, 0}, {0, 1, 0, 0, 0.5f}};
    for (const auto& vertex : vertices) {
        for (float f : vertex)
            o.F32(f);
    }
    o.U16(0);
    o.U16(1);
    o.U16(2);
    // After the indices come three (0, 0, 1) triples, one for each vertex.
    for (int i = 0; i < 3; ++i) {
        o.F32(0);
        o.F32(0);
        o.F32(1);
    }
    return o.bytes;
}

// Write must reproduce the hand-laid bytes exactly, so reader and writer agree on every field,
// including the name padding and the doubled colour.
TEST_F(LodMeshFileTest, AOneTriangleFileLaidOutByHandIsWhatWriteGivesBack) {
    const std::string bytes = OneTriangleLm();
    ASSERT_EQ(LoadLm(bytes), Kiv::RES_OK);
    ASSERT_EQ(lod->GetLevelCount(), 1u);
    EXPECT_EQ(lod->GetLevels()[0].faceCount, 1u);
    EXPECT_EQ(lod->GetChunkCount(), 1u);
    // The definition takes the name passed to LoadLm, not one stored in the file.
    EXPECT_EQ(lod->GetName().View(), "mesh.lm");
    std::string written;
    ASSERT_EQ(lod->Write(written), 0);
    EXPECT_EQ(written, bytes);
}

TEST_F(LodMeshFileTest, DistanceAndNamedLevelRules) {
    struct Case {
        const char* what;
        std::vector<float> distances;
        std::vector<meshtest::LmNamed> named;
        int expected;
    };
    // The rules these cases pin down: distances may repeat but never fall; a level at distance -1
    // must be named by a named part; named levels come after every distance level; a file with
    // only named levels is refused.
    const Case cases[] = {
        {"equal distances", {10, 10}, {}, Kiv::RES_OK},
        {"a smaller distance", {20, 10}, {}, Kiv::RES_FILE_FORMAT_ERROR},
        {"only named levels", {-1}, {{0, "collision", false}}, Kiv::RES_FILE_FORMAT_ERROR},
        {"a named level nobody names", {0, -1}, {}, Kiv::RES_FILE_FORMAT_ERROR},
        {"a distance after a named level",
         {0, -1, 5},
         {{1, "collision", false}},
         Kiv::RES_FILE_FORMAT_ERROR},
        {"a named level after the distances", {0, 5, -1}, {{2, "collision", true}}, Kiv::RES_OK},
    };
    // Every case loads into the same lod, so the checks after the loop see the last case, {0, 5,
    // -1}, with level 2 named.
    for (const Case& c : cases) {
        LmSpec spec;
        spec.named = c.named;
        for (float d : c.distances)
            spec.levels.push_back(TriangleLevel(d));
        EXPECT_EQ(LoadLm(spec), c.expected) << c.what;
    }
    ASSERT_EQ(lod->GetLevelCount(), 3u);
    // The named level at -1 is left out of the distance list, which holds only 0 and 5.
    EXPECT_EQ(lod->GetDistances(), (std::vector<float>{0, 5}));
    EXPECT_EQ(lod->GetNamedParts()[0].key.View(), "collision");
    EXPECT_TRUE(lod->GetNamedParts()[0].animated);
}

TEST_F(LodMeshFileTest, DamagedFilesAreRefusedWithTheirCode) {
    struct Case {
        const char* what;
        void (*damage)(LmSpec&);
        int expected;
    };
    // Each damage is applied to a fresh spec of one level, one triangle and one material. For
    // example, index 1 is past a one-entry table, and index 3 equals the vertex count of 3.
    const Case cases[] = {
        {"material table version 102", [](LmSpec& s) { s.materials[0].version = 102; },
         Kiv::RES_FILE_VERSION_ERROR},
        {"material index past the table",
         [](LmSpec& s) { s.levels[0].chunks[0].materialIndex = 1; }, Kiv::RES_FILE_FORMAT_ERROR},
        {"material index -1", [](LmSpec& s) { s.levels[0].chunks[0].materialIndex = 0xFFFFFFFF; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"an index not below the vertex count",
         [](LmSpec& s) { s.levels[0].chunks[0].geom.indices[2] = 3; }, Kiv::RES_FILE_FORMAT_ERROR},
        {"a huge level count", [](LmSpec& s) { s.levelCount = 0x40000000; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"more chunks announced than written", [](LmSpec& s) { s.levels[0].chunkCount = 2; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"a huge chunk count", [](LmSpec& s) { s.levels[0].chunkCount = 0x7FFFFFFF; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"a huge vertex count", [](LmSpec& s) { s.levels[0].chunks[0].geom.vertices = 0x10000000; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"an unknown primitive kind", [](LmSpec& s) { s.levels[0].chunks[0].geom.flags = 3; },
         Kiv::RES_FILE_FORMAT_ERROR},
    };
    for (const Case& c : cases) {
        LmSpec spec;
        spec.levels.push_back(TriangleLevel(0));
        c.damage(spec);
        EXPECT_EQ(LoadLm(spec), c.expected) << c.what;
    }
    // Dropping the last four bytes takes away the final float while every chunk size still
    // announces the full length.
    std::string cut = OneTriangleLm();
    cut.resize(cut.size() - 4);
    EXPECT_EQ(LoadLm(cut), Kiv::RES_FILE_FORMAT_ERROR) << "cut short";
    std::string tagged = OneTriangleLm();
    // The first "MESH" in the bytes is the level's chunk tag, since nothing before it contains
    // those four letters.
    tagged.replace(tagged.find("MESH"), 4, "MESS");
    EXPECT_EQ(LoadLm(tagged), Kiv::RES_FILE_FORMAT_ERROR) << "wrong tag";
}

// Every bone keeps an influence list for every level, written or not: a file announcing
// more of those lists than it has bytes is refused before they are made; a file of a few
// levels passes whatever its bone count.
TEST_F(LodMeshFileTest, BoneListsForEveryLevelAreBoundedByTheFileSize) {
    // Every bone after b0 hangs under b0. The levels have no chunks, ascending distances and no
    // LODB chunk, so the influence lists the reader keeps per bone and level are never in the
    // file.
    const auto make = [](size_t bones, size_t levels) {
        LmSpec spec;
        spec.bones.emplace();
        for (size_t b = 0; b < bones; ++b)
            spec.bones->push_back({"b" + std::to_string(b), b == 0 ? "" : "b0"});
        for (size_t l = 0; l < levels; ++l) {
            meshtest::LmLevel level;
            level.distance = static_cast<float>(l);
            level.writeLodb = false;
            spec.levels.push_back(level);
        }
        return meshtest::WriteLm(spec);
    };
    // 200 bones × 400 levels announce 80000 influence lists, and the assertion makes sure the file
    // is smaller than 80000 bytes.
    const std::string many = make(200, 400);
    ASSERT_LT(many.size(), 200u * 400u);
    EXPECT_EQ(LoadLm(many), Kiv::RES_FILE_FORMAT_ERROR);
    // 400 bones × 50 levels, or 20000 lists, loads, and the last bone still gets one list for each
    // of the 50 levels.
    ASSERT_EQ(LoadLm(make(400, 50)), Kiv::RES_OK);
    EXPECT_EQ(lod->GetBoneTable()[399].levelInfluences.size(), 50u);
}

// A bone table that is one long chain: building the skeleton, listing its bones, copying
// it, binding a skin to the copy and deleting it all walk the chain without recursion.
TEST_F(LodMeshFileTest, ABoneChainOf100000BonesIsWalkedWithoutRecursion) {
    constexpr size_t kBones = 100000;
    // BoneChain gives b0 … b99999, each bone under the one before, and one empty LODB list per
    // bone.
    ASSERT_EQ(LoadLm(meshtest::BoneChain(static_cast<int>(kBones))), Kiv::RES_OK);
    std::vector<Kiv::MeshBone> bones;
    Kiv::MeshData::CollectBones(*lod, bones);
    ASSERT_EQ(bones.size(), kBones);
    // Mismatches are counted instead of asserted one by one, so a wrong order fails once instead
    // of up to 100000 times.
    size_t outOfOrder = 0;
    for (size_t i = 0; i < kBones; ++i)
        outOfOrder += bones[i].name.View() != "b" + std::to_string(i);
    EXPECT_EQ(outOfOrder, 0u);

    // The clone belongs to the test and is freed with DeleteTree at the end, after the skin has
    // used it.
    Kiv::ParticleBone* copy = lod->GetSkeletonRoot()->CloneTree();
    Kiv::KodrinInfluenceMesh skin;
    // The skin is built from the definition's bone table and levels first, then bound to the
    // cloned skeleton.
    skin.SetupFromLODBones(lod->GetBoneTable(), lod->GetLevels());
    skin.SetSkeleton(copy);
    const Kiv::Particle* last = skin.GetBones().back().particle;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName().View(), "b99999");
    EXPECT_EQ(last->GetParent()->GetName().View(), "b99998");
    // In a chain, the second-to-last bone's only child is the last bone, index 99999.
    EXPECT_EQ(skin.GetBones()[kBones - 2].children,
              (std::vector<uint32_t>{static_cast<uint32_t>(kBones - 1)}));
    Kiv::ParticleBone::DeleteTree(copy);
}

TEST_F(LodMeshFileTest, EmptyChunksLeaveTheLevelWithTheirMaterialSlots) {
    LmSpec spec;
    // Level 0 becomes an empty chunk followed by the triangle, and level 1's only chunk is swapped
    // for an empty one.
    spec.levels.push_back(TriangleLevel(0));
    meshtest::LmChunk empty;
    spec.levels[0].chunks.insert(spec.levels[0].chunks.begin(), empty);
    spec.levels.push_back(TriangleLevel(10));
    spec.levels[1].chunks[0] = empty;
    ASSERT_EQ(LoadLm(spec), Kiv::RES_OK);
    // The empty chunk is dropped from level 0's chunk count, leaving one chunk and one material.
    EXPECT_EQ(lod->GetLevels()[0].chunkCount, 1u);
    EXPECT_EQ(lod->GetLevels()[0].materials.size(), 1u);
    EXPECT_EQ(lod->GetLevels()[1].chunkCount, 0u);
    EXPECT_EQ(lod->GetChunkCount(), 0u); // the last distance level's chunk set
}

TEST_F(LodMeshFileTest, InfluenceGroupsFollowKeptChunksAndSkipOthers) {
    LmSpec spec;
    // "root" has no parent, so it becomes the skeleton root checked at the end.
    spec.bones = std::vector<meshtest::LmBone>{{"root", ""}, {"arm", "root"}};
    spec.levels.push_back(TriangleLevel(0));
    meshtest::LmChunk empty;
    spec.levels[0].chunks.insert(spec.levels[0].chunks.begin(), empty);
    // Bone "root": a group of the empty chunk 0, one of chunk 1 (kept as 0), one past the level.
    spec.levels[0].lodb = {{{0, {{0, 1}}}, {1, {{1, 1}, {2, 0.5f}}}, {7, {{0, 1}}}}, {}};
    ASSERT_EQ(LoadLm(spec), Kiv::RES_OK);
    const auto& bones = lod->GetBoneTable();
    ASSERT_EQ(bones.size(), 2u);
    // Of root's three groups, only the one for chunk 1 survives, renumbered to 0 because the empty
    // chunk 0 was dropped. It keeps both its entries. The group for chunk 7 lies past the level's
    // two chunks.
    ASSERT_EQ(bones[0].levelInfluences.size(), 1u);
    ASSERT_EQ(bones[0].levelInfluences[0].groups.size(), 1u);
    EXPECT_EQ(bones[0].levelInfluences[0].groups[0].chunkIndex, 0u);
    EXPECT_EQ(bones[0].levelInfluences[0].groups[0].entries.size(), 2u);
    EXPECT_TRUE(bones[1].levelInfluences[0].groups.empty());
    ASSERT_NE(lod->GetSkeletonRoot(), nullptr);
    EXPECT_EQ(lod->GetSkeletonRoot()->GetName().View(), "root");
}

TEST_F(LodMeshFileTest, CullMarkersAreTakenOutOfNamesAndPutBackAtTheEnd) {
    LmSpec spec;
    spec.levels.push_back(TriangleLevel(0));
    // The marker is recognised as ":CULL" in the middle of a name and cut out, and "a.horn"
    // carries no marker.
    spec.attachments = std::vector<meshtest::Attachment>{{"a.lamp:CULLfront", {}}, {"a.horn", {}}};
    ASSERT_EQ(LoadLm(spec), Kiv::RES_OK);
    ASSERT_EQ(lod->GetCullList().size(), 1u);
    EXPECT_EQ(lod->GetCullList()[0].View(), "a.lampfront");
    EXPECT_TRUE(lod->IsAttachmentCulled(Kiv::PString("a.lampfront")));
    EXPECT_EQ(lod->GetAttachments()[0].name.View(), "a.lampfront");
    std::string written;
    ASSERT_EQ(lod->Write(written), 0);
    // Write puts the marker back as ":Cull" after the rebuilt name and adds none to unmarked
    // attachments.
    EXPECT_NE(written.find("a.lampfront:Cull"), std::string::npos);
    EXPECT_EQ(written.find("a.horn:Cull"), std::string::npos);
}

TEST_F(LodMeshFileTest, WriteKeepsLevelsNamedPartsAndInfluences) {
    LmSpec spec;
    spec.bones = std::vector<meshtest::LmBone>{{"root", ""}};
    spec.named = {{1, "collision", false}};
    // Level 1 at -1 is a named level, named by the "collision" part.
    spec.levels = {TriangleLevel(0), TriangleLevel(-1)};
    // Bone "root" gets two entries on chunk 0 of level 0 and an empty list on level 1.
    spec.levels[0].lodb = {{{0, {{0, 1}, {1, 1}}}}};
    spec.levels[1].lodb = {{}};
    spec.levels[0].maxWeights = spec.levels[0].maxBones = 1;
    ASSERT_EQ(LoadLm(spec), Kiv::RES_OK);
    std::string written;
    ASSERT_EQ(lod->Write(written), 0);
    // The first definition is moved out so that reloading the written bytes into lod leaves it
    // around for the distance comparison.
    auto first = std::move(lod);
    ASSERT_EQ(LoadLm(written, "again.lm"), Kiv::RES_OK);
    ASSERT_EQ(lod->GetLevelCount(), 2u);
    EXPECT_EQ(lod->GetDistances(), first->GetDistances());
    EXPECT_EQ(lod->GetNamedParts()[0].level, 1u);
    EXPECT_EQ(lod->GetBoneTable()[0].levelInfluences[0].groups[0].entries.size(), 2u);
    EXPECT_TRUE(lod->GetBoneTable()[0].levelInfluences[1].groups.empty());
    EXPECT_EQ(lod->GetLevels()[1].faceCount, 1u);
    Kiv::KodrinIndexedMeshLODDefinition empty(Kiv::MeshLoaderSettings{});
    // A definition with nothing loaded makes Write return 1 instead of 0.
    EXPECT_EQ(empty.Write(written), 1);
}

TEST_F(LodMeshFileTest, TheResourceKeepsNoDefinitionAfterAFailedLoad) {
    LmSpec spec;
    // A single level at -1 with no named part is a format error, so Lock fails.
    spec.levels.push_back(TriangleLevel(-1));
    auto* bad = dynamic_cast<Kiv::KodrinIndexedMeshLODResource*>(
        Resource("bad.lm", meshtest::WriteLm(spec)));
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->Lock());
    EXPECT_EQ(bad->GetDefinition(), nullptr);
    // The failure code stays readable on the resource after its definition is dropped.
    EXPECT_EQ(bad->GetLastResult(), Kiv::RES_FILE_FORMAT_ERROR);
    auto* good =
        dynamic_cast<Kiv::KodrinIndexedMeshLODResource*>(Resource("good.lm", OneTriangleLm()));
    ASSERT_NE(good, nullptr);
    // Lock loads the definition, and the Unlock at the end balances it.
    ASSERT_TRUE(good->Lock());
    EXPECT_NE(good->GetLODDefinition(), nullptr);
    EXPECT_GT(good->CalculateDataSize(), 0u);
    good->Unlock();
}

TEST_F(LodMeshFileTest, EachLevelDecidesDisplaySkinningAndGetsItsBlendStreams) {
    // Display capability 29 is switched on before loading, so the per-level skinning below is
    // decided with it set.
    kernel.GetDisplay()->SetCapability(29, true);
    LmSpec spec;
    spec.bones = std::vector<meshtest::LmBone>{{"root", ""}, {"arm", "root"}};
    spec.levels = {TriangleLevel(0), TriangleLevel(10)};
    for (meshtest::LmLevel& level : spec.levels) {
        level.chunks[0].geom.weightMode = 1;
        // Root has no groups. Arm has one group, on chunk 0, weighting vertex 2 by 1.
        level.lodb = {{}, {{0, {{2, 1}}}}};
    }
    // Level 0 announces one weight and two bones, which stays within what the display takes, so it
    // is hardware skinned.
    spec.levels[0].maxWeights = 1;
    spec.levels[0].maxBones = 2;
    spec.levels[1].maxWeights = 5; // more than the display takes: software
    ASSERT_EQ(LoadLm(spec), Kiv::RES_OK);
    const Kiv::LODLevel& display = lod->GetLevels()[0];
    const Kiv::LODLevel& software = lod->GetLevels()[1];
    EXPECT_TRUE(display.hardwareSkinned);
    EXPECT_FALSE(software.hardwareSkinned);
    Kiv::GeometryChunk& chunk = *display.chunks[0];
    ASSERT_NE(chunk.GetWordItem(Kiv::kItemPackedIndices), nullptr);
    // arm: matrix slot 0 of the chunk (index byte 0), the next component free (0xFE).
    EXPECT_EQ(chunk.GetWordItem(Kiv::kItemPackedIndices)[2], 0xFE00u);
    // Slot 0 of the chunk's influence matrices holds bone 1, "arm".
    EXPECT_EQ(chunk.GetInfluenceMatrices(), (std::vector<int>{1}));
    EXPECT_NE(software.chunks[0]->GetFlags() & Kiv::GeometryChunk::kNotSkinnedOnDisplay, 0u);
    EXPECT_FALSE(lod->IsHardwareSkinning()); // the last distance level's flag
}

TEST_F(LodMeshFileTest, LoadCompletionSharesEqualMaterialsBetweenLevels) {
    LmSpec spec;
    // Materials 0 and 1 are both default and compare equal. Material 2 differs only by its opacity
    // of 0.5.
    spec.materials.push_back(meshtest::Matl{});
    spec.materials.push_back(meshtest::Matl{});
    spec.materials[2].opacity = 0.5f;
    spec.levels = {TriangleLevel(0), TriangleLevel(10), TriangleLevel(20)};
    spec.levels[1].chunks[0].materialIndex = 1; // equal to material 0
    spec.levels[2].chunks[0].materialIndex = 2; // differs
    auto* resource = dynamic_cast<Kiv::KodrinIndexedMeshLODResource*>(
        Resource("shared.lm", meshtest::WriteLm(spec)));
    ASSERT_NE(resource, nullptr);
    // Load completion runs inside Lock, so the sharing is visible right after it succeeds.
    ASSERT_TRUE(resource->Lock());
    const auto& levels = resource->GetLODDefinition()->GetLevels();
    // Level 1 ends up with level 0's material entry, because its material equals material 0. Level
    // 2 keeps its own.
    EXPECT_EQ(levels[1].materials[0], levels[0].materials[0]);
    EXPECT_NE(levels[2].materials[0], levels[0].materials[0]);
    EXPECT_EQ(resource->IsAllLoaded(), Kiv::Resource::kAllLoaded);
    EXPECT_TRUE(resource->LoadAll());
    resource->Unlock();
}

} // namespace
