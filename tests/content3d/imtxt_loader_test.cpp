// Text meshes ("imtxt"): a two-triangle mesh built through the definition (geometry type 0,
// power x 128, no oriented box, the display's capability stored but the limit kept), the
// parser's results passed on, undecorated materials renamed from the seeded generator,
// the chunk's own weight count on display-skinned chunks, and a stream the chunk lacks.
#include <gtest/gtest.h>

#include "mesh_test_support.h"

namespace {

// The token WEIGHTS stands where the chunk's weight mode goes, so Mesh() can splice a mode in; the
// power 0.25 is what the first test expects back as 32, and the influence's one entry weights
// vertex 3 of chunk 0.
const char* const kMesh =
    "version 1\n"
    "position 1 2 3\n"
    "maxWeightsPerVertex 1\n"
    "maxBonesPerChunk 4\n"
    "chunk {\n"
    "  material {\n    name body.m.onetex\n    power 0.25\n    colour4 1 1 1 1\n"
    "    texture {\n      slot 0\n      file body.tga\n    }\n  }\n"
    "  weightMode WEIGHTS\n"
    "  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n  vertex 1 1 0\n"
    "  uv 0 0\n  uv 1 0\n  uv 0 1\n  uv 1 1\n"
    "  triangle 0 1 2\n  triangle 1 3 2\n"
    "}\n"
    "influence {\n  name root\n  rotation 0 0 0 1\n  group {\n    chunk 0\n    entry 3 1 0 0 0\n  "
    "}\n}\n"
    "attachment {\n  name a.light\n  position 0 0 1\n}\n";

std::string Mesh(const char* weightMode = "0") {
    std::string text = kMesh;
    // find must succeed because kMesh holds WEIGHTS exactly once, and 7 is that token's length;
    // the default gives the chunk weight mode 0.
    text.replace(text.find("WEIGHTS"), 7, weightMode);
    return text;
}

class ImtxtLoaderTest : public MeshTest {
  protected:
    // Each call writes the text under the temp folder, keeps the resource in held and replaces
    // definition with a fresh one, so after two loads only the second one's results can be read.
    int LoadText(const std::string& text, const std::string& name = "lod/m.imtxt") {
        temp.MakeFolder("lod");
        temp.WriteFile(name, text);
        auto* resource = new Kiv::KodrinIndexedMeshResource(Kiv::PString(name.c_str()), &database,
                                                            Kiv::Resource::Form::kBinary);
        held.push_back(resource);
        definition = std::make_unique<Kiv::KodrinIndexedMeshDefinition>(Kiv::MeshLoaderSettings{});
        return definition->LoadText(kernel.GetDisplay(), kernel.GetMaterialManager(), resource,
                                    name.c_str(), 7);
    }
};

TEST_F(ImtxtLoaderTest, ATextMeshBuildsItsChunksMaterialsAndSkeleton) {
    kernel.GetDisplay()->SetCapability(29, true);
    ASSERT_EQ(LoadText(Mesh()), Kiv::RES_OK);
    EXPECT_EQ(definition->GetFileName().View(), "kivmesh/lod/m.imtxt");
    EXPECT_EQ(definition->GetPosition(), (Kiv::Vector3{1, 2, 3}));
    EXPECT_TRUE(definition->IsDisplaySkinningCapable());
    // The text path keeps the limit at 25 with capability 29 on, whereas the binary loader lowers
    // it to 24 for a capable display.
    EXPECT_EQ(definition->GetBonesPerChunkLimit(), 25u);
    ASSERT_EQ(definition->GetChunkCount(), 1u);
    const Kiv::GeometryChunk* chunk = definition->GetChunk(0);
    EXPECT_EQ(chunk->GetPrimitiveKind(), 4u); // geometry type 0
    EXPECT_EQ(chunk->GetIndexCount(), 6);
    EXPECT_EQ(chunk->GetPosition(3), (Kiv::Vector3{1, 1, 0}));
    EXPECT_EQ(definition->GetFaceTotal(), 2u);
    const Kiv::Material* material = definition->GetMaterial(0);
    // 0.25 from the file times 128 gives 32.
    EXPECT_FLOAT_EQ(material->power, 32.0f);
    EXPECT_EQ(material->emissive, (Kiv::Color{1, 1, 1, 1})); // not halved on this path
    ASSERT_EQ(definition->GetMaterialEntries().size(), 1u);
    EXPECT_EQ(definition->GetMaterialEntries()[0]->requestName.View(), "body.m.onetex");
    ASSERT_NE(definition->GetSkeletonRoot(), nullptr);
    EXPECT_EQ(definition->GetAttachments()[0].position, (Kiv::Vector3{0, 0, 1}));
    // No oriented box is computed here, while a binary load fills halfExtents from the bounds.
    EXPECT_TRUE(definition->GetOrientedBox().IsZero());
    EXPECT_GT(definition->GetTextureDensity(), 0.0f);
}

TEST_F(ImtxtLoaderTest, ParserResultsArePassedOn) {
    const struct {
        const char* what;
        std::string text;
        int expected;
    } cases[] = {
        {"no version line", "chunk {\n}\n", Kiv::ConfigParser::kVersion},
        {"unclosed", "version 1\nchunk {\n", Kiv::ConfigParser::kSyntax},
        {"no vertices and a broken item", "version 1\nposition 1 2\n", Kiv::RES_FILE_FORMAT_ERROR},
    };
    // Each parser code comes back unchanged; the third text's position has two numbers and there
    // are no vertices, which the loader reports as a format error.
    for (const auto& c : cases)
        EXPECT_EQ(LoadText(c.text), c.expected) << c.what;
    // No file is written for this name, so the load stops at opening it.
    auto* resource = new Kiv::KodrinIndexedMeshResource(Kiv::PString("absent.imtxt"), &database,
                                                        Kiv::Resource::Form::kBinary);
    held.push_back(resource);
    Kiv::KodrinIndexedMeshDefinition absent{Kiv::MeshLoaderSettings{}};
    EXPECT_EQ(absent.LoadText(kernel.GetDisplay(), kernel.GetMaterialManager(), resource,
                              "absent.imtxt", 0),
              Kiv::RES_FILE_OPEN_ERROR);
}

TEST_F(ImtxtLoaderTest, UndecoratedMaterialsGetANameFromTheSeededGenerator) {
    std::string text = Mesh();
    // 13 is the length of body.m.onetex; paint has no .m. part, so the definition makes up a
    // request name for it.
    text.replace(text.find("body.m.onetex"), 13, "paint");
    // The generator comes from a static accessor and is shared by every definition; reseeding it
    // with the same value before the second load must reproduce the name exactly.
    Kiv::KodrinIndexedMeshDefinition::MaterialNameRand().Seed(5);
    ASSERT_EQ(LoadText(text), Kiv::RES_OK);
    const std::string first(definition->GetMaterialEntries()[0]->requestName.View());
    // rfind at position 0 is a starts-with check; the last seven characters must be the original
    // name wrapped in asterisks.
    EXPECT_EQ(first.rfind("KodrinIndexedMeshDefinition::CreateMaterial> *m*", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 7), "*paint*");
    Kiv::KodrinIndexedMeshDefinition::MaterialNameRand().Seed(5);
    ASSERT_EQ(LoadText(text), Kiv::RES_OK);
    EXPECT_EQ(definition->GetMaterialEntries()[0]->requestName.View(), first);
}

TEST_F(ImtxtLoaderTest, DisplaySkinnedTextChunksTakeTheirOwnWeightCount) {
    kernel.GetDisplay()->SetCapability(29, true);
    ASSERT_EQ(LoadText(Mesh("2")), Kiv::RES_OK);
    ASSERT_TRUE(definition->IsHardwareSkinning());
    const Kiv::ChunkHint& hint = definition->GetChunk(0)->GetHint();
    // The hint takes the chunk's weight mode 2, not the file's maxWeightsPerVertex 1, while
    // matricesPerChunk follows maxBonesPerChunk 4.
    EXPECT_EQ(hint.weightsPerVertex, 2);
    EXPECT_EQ(hint.matricesPerChunk, 4);
    // Vertex 3's only weight is 1, packed as 1 x 255 = 255 with the other bytes zero.
    EXPECT_EQ(definition->GetChunk(0)->GetWordItem(Kiv::kItemPackedWeights)[3],
              255u); // root's entry
}

TEST_F(ImtxtLoaderTest, AListTheChunkHasNoStreamForFails) {
    std::string text = Mesh();
    // Replacing zero characters inserts the four colour2 lines before the first triangle; the
    // chunk has no stream to hold them, so chunk creation fails.
    text.replace(text.find("  triangle 0 1 2"), 0,
                 "  colour2 1\n  colour2 2\n  colour2 3\n  colour2 4\n");
    EXPECT_EQ(LoadText(text), Kiv::RES_FAIL_CHUNK_CREATE);
}

} // namespace
