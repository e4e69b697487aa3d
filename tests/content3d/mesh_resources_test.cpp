// The ".im" and ".pm" resource types: found by extension, nothing loaded without a render
// kernel, a failed load leaving no definition, the index-buffer mode each type gives, load
// completion making display buffers, the data size, the result-code table, waiting for the
// materials' textures, and float blend weights.
#include <gtest/gtest.h>

#include "mesh_test_support.h"
#include "texture_test_files.h"

namespace {

// Adds nothing to MeshTest, so each test gets a fresh kernel, a database over its own temp folder,
// and release of every resource in held when the fixture is destroyed.
class MeshResourcesTest : public MeshTest {};

// The same bytes go under both names, so whatever differs between the two resources comes from the
// extension alone.
TEST_F(MeshResourcesTest, EachExtensionReachesItsResourceAndLoadsWithAKernelOnly) {
    const std::string bytes = meshtest::WriteMesh(OneTriangle());
    temp.WriteFile("a.im", bytes);
    temp.WriteFile("a.pm", bytes);
    Kiv::Resource* im = database.Get(Kiv::PString("a.im"));
    Kiv::Resource* pm = database.Get(Kiv::PString("a.pm"));
    // These two come from database.Get directly rather than through Resource(), so they must be
    // put in held by hand to be released. Neither gets a render kernel this way.
    held = {im, pm};
    ASSERT_NE(dynamic_cast<Kiv::KodrinIndexedMeshResource*>(im), nullptr);
    ASSERT_NE(dynamic_cast<Kiv::KodrinProgressiveMeshResource*>(pm), nullptr);
    EXPECT_FALSE(im->Lock()); // no render kernel yet; the failure is remembered
    // Lock failed, so the indexed resource keeps no definition.
    EXPECT_EQ(dynamic_cast<Kiv::KodrinGeometryBaseResource*>(im)->GetDefinition(), nullptr);

    auto* progressive = dynamic_cast<Kiv::KodrinProgressiveMeshResource*>(pm);
    // Only the progressive resource is given the kernel, and after that its Lock succeeds.
    progressive->SetRenderKernel(&kernel);
    ASSERT_TRUE(progressive->Lock());
    progressive->Unlock();
    EXPECT_NE(dynamic_cast<Kiv::KodrinProgressiveMeshDefinition*>(progressive->GetDefinition()),
              nullptr);
    // The expected size belongs to the bytes OneTriangle writes, so a change to that spec or to
    // the writer changes this number.
    EXPECT_EQ(progressive->CalculateDataSize(), 252u + 3 * 32 + 6);
    // OneTriangle's material names no textures, so nothing is left pending after Lock and LoadAll
    // has nothing that can fail.
    EXPECT_EQ(progressive->IsAllLoaded(), Kiv::Resource::kAllLoaded);
    EXPECT_TRUE(progressive->LoadAll());
}

// Each case uses its own file name so that it writes and gets its own resource. Left alone, ".im"
// gives mode 2 and ".pm" gives mode 1. Setting dynamicIndex to {2, 1} gives mode 2 for both kinds.
TEST_F(MeshResourcesTest, ProgressiveMeshesDefaultToDynamicIndicesAndIndexedOnesDoNot) {
    const std::string bytes = meshtest::WriteMesh(OneTriangle());
    const struct {
        const char* name;
        bool setIndexMode;
        int expected;
    } cases[] = {{"b.im", false, 2}, {"b.pm", false, 1}, {"c.pm", true, 2}, {"c.im", true, 2}};
    for (const auto& c : cases) {
        Kiv::KodrinGeometryBaseResource* resource = Resource(c.name, bytes);
        ASSERT_NE(resource, nullptr) << c.name;
        // The setting is changed before Lock, the call that loads the definition, so the load sees
        // it.
        if (c.setIndexMode) resource->GetLoaderSettings().dynamicIndex = {2, 1};
        ASSERT_TRUE(resource->Lock()) << c.name;
        resource->Unlock();
        // OneTriangle has a single chunk, so chunk 0 carries the hint for the whole mesh.
        EXPECT_EQ(resource->GetDefinition()->GetChunk(0)->GetHint().indexBufferMode, c.expected)
            << c.name;
    }
}

TEST_F(MeshResourcesTest, AFailedLoadDeletesTheDefinitionAndRefusedDisplayBuffersAreIgnored) {
    meshtest::MeshSpec damaged = OneTriangle();
    // Four stray bytes after an otherwise valid mesh are enough to make the load fail. The failure
    // leaves no definition and a data size of zero.
    damaged.trailing = "XXXX";
    Kiv::KodrinGeometryBaseResource* bad = Resource("bad.im", meshtest::WriteMesh(damaged));
    EXPECT_FALSE(bad->Lock());
    EXPECT_EQ(bad->GetDefinition(), nullptr);
    EXPECT_EQ(bad->CalculateDataSize(), 0u);

    kernel.GetDisplay()->SetChunkBufferFailure(true); // refused buffers do not fail the load
    Kiv::KodrinGeometryBaseResource* good = Resource("good.im", meshtest::WriteMesh(OneTriangle()));
    // Lock still succeeds while the display refuses chunk buffers.
    ASSERT_TRUE(good->Lock());
    good->Unlock();
    EXPECT_TRUE(good->GetDefinition()->GetMaterialEntries().empty()); // textures assigned
    // Called directly, PrepareChunks reports the refusal that Lock ignored. Once the failure
    // switch is cleared, the same call on the same loaded definition returns RES_OK, so preparing
    // can be repeated.
    EXPECT_EQ(good->GetDefinition()->PrepareChunks(kernel.GetDisplay()), Kiv::RES_FILE_DATA_ERROR);
    kernel.GetDisplay()->SetChunkBufferFailure(false);
    EXPECT_EQ(good->GetDefinition()->PrepareChunks(kernel.GetDisplay()), Kiv::RES_OK);
}

// The table is indexed by code minus one, and its entry at index 9 has a null name that ends it.
// MeshLoadResultTextOf gives null for 0, which is below the first code, and for 10, which would
// land on that end entry.
TEST(MeshLoadResultTest, TheTableHoldsNameAndTextInCodeOrder) {
    EXPECT_STREQ(Kiv::kMeshLoadResultTexts[Kiv::RES_FILE_FORMAT_ERROR - 1].name,
                 "RES_FILE_FORMAT_ERROR");
    EXPECT_STREQ(Kiv::MeshLoadResultTextOf(Kiv::RES_NO_MATERIAL_MANAGER),
                 "Unable to find material manager in Render Kernel");
    EXPECT_STREQ(Kiv::MeshLoadResultTextOf(Kiv::RES_FILE_DATA_ERROR), "File contains invalid data");
    EXPECT_EQ(Kiv::kMeshLoadResultTexts[9].name, nullptr);
    EXPECT_EQ(Kiv::MeshLoadResultTextOf(0), nullptr);
    EXPECT_EQ(Kiv::MeshLoadResultTextOf(10), nullptr);
}

// Both cases start pending after Lock. The sound texture ends kAllLoaded with LoadAll true. The
// texture whose description names a missing image ends kAllFailed with LoadAll false.
TEST_F(MeshResourcesTest, AllLoadedWaitsForTheMaterialsTexturesAndReportsTheirFailure) {
    const struct {
        const char* what;
        const char* description;
        int before;
        bool loadAll;
        int after;
    } cases[] = {
        {"sound texture", "Primary=skin.tga\n", Kiv::Resource::kAllPending, true,
         Kiv::Resource::kAllLoaded},
        {"texture of a missing image", "Primary=absent.tga\n", Kiv::Resource::kAllPending, false,
         Kiv::Resource::kAllFailed},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder (t0, t1), so the second case's description file does not
        // meet the first case's files.
        const std::string folder = "t" + std::to_string(n++);
        temp.MakeFolder(folder);
        // skin.tga is written in both folders, so only the Primary line of the description decides
        // whether the texture finds its image.
        temp.WriteFile(folder + "/skin.tga", texture_test::Tga(4, 4, 128));
        temp.WriteFile(folder + "/skin.texture.txt", c.description);
        meshtest::MeshSpec spec = OneTriangle();
        // The material refers to "skin.texture", the name of the description file written beside
        // the mesh in the same folder.
        spec.chunks[0].matl.textures = {{0, "skin.texture", 1}};
        Kiv::KodrinGeometryBaseResource* resource =
            Resource(folder + "/m.im", meshtest::WriteMesh(spec));
        ASSERT_TRUE(resource->Lock()) << c.what;
        resource->Unlock();
        // Even with a missing image, no texture counts as failed right after Lock. The failure
        // shows only after LoadAll.
        EXPECT_TRUE(resource->GetDefinition()->GetFailedTextures().empty()) << c.what;
        EXPECT_EQ(resource->IsAllLoaded(), c.before) << c.what;
        EXPECT_EQ(resource->LoadAll(), c.loadAll) << c.what;
        EXPECT_EQ(resource->IsAllLoaded(), c.after) << c.what;
    }
}

// The spec sets weights and bones but no influences, so each vertex starts with its whole weight
// on the first matrix.
TEST_F(MeshResourcesTest, FloatWeightsStartAsOneFullWeightOnTheFirstMatrix) {
    kernel.GetDisplay()->SetCapability(29, true);
    meshtest::MeshSpec spec = OneTriangle();
    spec.maxWeights = 2;
    spec.maxBones = 2;
    spec.chunks[0].geom.weightMode = 2;
    Kiv::KodrinGeometryBaseResource* resource = Resource("float.im", meshtest::WriteMesh(spec));
    // The float-precision setting is made before Lock so the load builds float weights instead of
    // packed ones.
    resource->GetLoaderSettings().hardwareAnimationFloatPrecision = {1, 1};
    ASSERT_TRUE(resource->Lock());
    resource->Unlock();
    Kiv::GeometryChunk* chunk = resource->GetDefinition()->GetChunk(0);
    const float* weights = chunk->GetFloatItem(Kiv::kItemWeights4);
    ASSERT_NE(weights, nullptr);
    // Elements 4 to 7 are the second group of four weights: a 1 followed by three zeros.
    EXPECT_EQ((std::vector<float>(weights + 4, weights + 8)), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(chunk->GetWordItem(Kiv::kItemPackedIndices)[1], 0u);
    // With float weights built, the chunk has no packed weight item.
    EXPECT_FALSE(chunk->HasItem(Kiv::kItemPackedWeights));
}

} // namespace
