// Progressive meshes: the PMIN tables linked by running sums, a file without them, the
// version fault showing through the end check, tables that do not add up or point outside
// the chunks, software skinning whatever the display offers, and the bare file name.
#include <gtest/gtest.h>

#include <functional>

#include "mesh_test_support.h"

namespace {

using meshtest::MeshSpec;

// Two chunks of two triangles; step 0 changes chunk 0, step 1 both chunks.
MeshSpec WithSteps() {
    // Each step entry gives its number of chunk steps (1 and 2). Each chunk step gives its chunk
    // and its number of changes. Each change ends with its number of positions (2, 1, 2, adding up
    // to the 5 positions). The first entries are running sums of these counts, so step 1 starts at
    // chunk step 1, chunk step 2 at change 2, and change 2 at position 3.
    MeshSpec spec;
    spec.chunks = {meshtest::Triangles(2), meshtest::Triangles(2)};
    meshtest::Pmin pmin;
    pmin.positions = {0, 5, 1, 2, 3};
    pmin.changes = {{3, 1, 0xFFFF0003u, 2}, {0, 0, 1, 1}, {3, 1, 2, 2}};
    pmin.chunkSteps = {{0, 1}, {0, 1}, {1, 1}};
    pmin.steps = {1, 2};
    spec.pmin = pmin;
    return spec;
}

class ProgressiveMeshTest : public MeshTest {};

TEST_F(ProgressiveMeshTest, StepTablesAreReadAndLinked) {
    ASSERT_EQ(LoadPm(meshtest::WriteMesh(WithSteps())), Kiv::RES_OK);
    const Kiv::KodrinProgressiveMeshDefinition* pm = Progressive();
    ASSERT_EQ(pm->GetSteps().size(), 2u);
    EXPECT_EQ(pm->GetSteps()[1].firstChunkStep, 1u);
    EXPECT_EQ(pm->GetChunkSteps()[2].firstChange, 2u);
    EXPECT_EQ(pm->GetChanges()[2].firstPosition, 3u);
    EXPECT_EQ(pm->GetChanges()[0].indexDelta, 3); // the low 16 bits only
    EXPECT_EQ(pm->GetPositions()[1], 5);
    // Two chunks of two triangles make four faces.
    EXPECT_EQ(pm->GetFaceCountAtLoad(), 4u);
    EXPECT_EQ(pm->GetFileName().View(), "mesh.pm");
    EXPECT_EQ(pm->GetTextureDensity(), 0.0f);
}

// With no PMIN tables the steps are empty, yet both chunks still load.
TEST_F(ProgressiveMeshTest, AFileWithoutStepsLoadsLikeAStaticMesh) {
    MeshSpec spec = WithSteps();
    spec.pmin.reset();
    ASSERT_EQ(LoadPm(meshtest::WriteMesh(spec)), Kiv::RES_OK);
    EXPECT_TRUE(Progressive()->GetSteps().empty());
    EXPECT_EQ(Progressive()->GetChunkCount(), 2u);
}

// The tables must add up and stay in range. Steps {1, 3} ask for four chunk steps where three
// exist. A zero change count leaves one change unowned. Nine positions overrun the five. Chunk
// index 2 is past the two chunks. With two triangles per chunk the indices are 0 to 5, so 6 and -1
// fail while 5 is accepted.
TEST_F(ProgressiveMeshTest, StepTablesThatDoNotAddUpOrPointOutsideFail) {
    const struct {
        const char* what;
        std::function<void(meshtest::Pmin&)> change;
        int expected;
    } cases[] = {
        {"version 100 fails through the end check", [](meshtest::Pmin& p) { p.version = 100; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"steps own more chunk steps than exist",
         [](meshtest::Pmin& p) {
             p.steps = {1, 3};
         },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"chunk steps own fewer changes", [](meshtest::Pmin& p) { p.chunkSteps[2][1] = 0; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"changes own more positions", [](meshtest::Pmin& p) { p.changes[2][3] = 9; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"chunk index past the chunks", [](meshtest::Pmin& p) { p.chunkSteps[2][0] = 2; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"position past the chunk's indices", [](meshtest::Pmin& p) { p.positions[1] = 6; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"negative position", [](meshtest::Pmin& p) { p.positions[0] = -1; },
         Kiv::RES_FILE_FORMAT_ERROR},
        {"last position of a chunk", [](meshtest::Pmin& p) { p.positions[4] = 5; }, Kiv::RES_OK},
    };
    for (const auto& c : cases) {
        MeshSpec spec = WithSteps();
        c.change(*spec.pmin);
        EXPECT_EQ(LoadPm(meshtest::WriteMesh(spec)), c.expected) << c.what;
    }
}

TEST_F(ProgressiveMeshTest, HugeStepCountsFailWithoutReading) {
    std::string bytes = meshtest::WriteMesh(WithSteps());
    // Overwrites the four bytes twelve past the PMIN tag with the largest 32-bit value. That value
    // must be refused as a format error.
    const size_t counts = bytes.find("PMIN") + 12;
    std::memcpy(&bytes[counts], "\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(LoadPm(bytes), Kiv::RES_FILE_FORMAT_ERROR);
}

// The display capability is switched on and the first chunk has weights, yet the progressive
// definition still uses software skinning and marks chunk 0's hint that way.
TEST_F(ProgressiveMeshTest, SkinnedProgressiveMeshesAreSkinnedInSoftware) {
    kernel.GetDisplay()->SetCapability(29, true);
    MeshSpec spec = WithSteps();
    spec.maxWeights = 2;
    spec.maxBones = 2;
    spec.chunks[0].geom.weightMode = 2;
    // A single influence named "root", so the load builds a skeleton root.
    spec.influences = std::vector<meshtest::Influence>{{"root", "", {}, {{0, {{0, 1.0f}}}}}};
    ASSERT_EQ(LoadPm(meshtest::WriteMesh(spec)), Kiv::RES_OK);
    EXPECT_FALSE(Progressive()->IsHardwareSkinning());
    EXPECT_FALSE(Progressive()->IsDisplaySkinningCapable());
    EXPECT_NE(Progressive()->GetChunk(0)->GetHint().flags & Kiv::ChunkHint::kSoftwareSkinning, 0);
    ASSERT_NE(Progressive()->GetSkeletonRoot(), nullptr);
}

TEST_F(ProgressiveMeshTest, AMissingFileCannotBeOpened) {
    Kiv::KodrinGeometryBaseResource* resource =
        Resource("present.pm", meshtest::WriteMesh(WithSteps()));
    Kiv::KodrinProgressiveMeshDefinition pm{Kiv::MeshLoaderSettings{}};
    // The resource holds present.pm, but the name passed is absent.pm, so opening fails.
    EXPECT_EQ(
        pm.LoadBinary(kernel.GetDisplay(), kernel.GetMaterialManager(), resource, "absent.pm", 0),
        Kiv::RES_FILE_OPEN_ERROR);
    // A null material manager is reported as its own code even for a file that exists.
    EXPECT_EQ(pm.LoadBinary(kernel.GetDisplay(), nullptr, resource, "present.pm", 0),
              Kiv::RES_NO_MATERIAL_MANAGER);
}

} // namespace
