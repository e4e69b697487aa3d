// Mesh instances of ".im" and ".pm" resources: the class each definition gets, what an
// instance takes from its definition, drawing with chunk bones, scale and collision,
// progressive detail, skinning in software and on the display, copies, and the chunk and
// texture operations.
#include <gtest/gtest.h>

#include <memory>

#include "content3d/mesh/dynamic_mesh_instances.h"
#include "engine/bitmap.h"
#include "engine/display.h"
#include "engine/reference_point.h"
#include "engine/texture.h"
#include "engine/vertex_program.h"
#include "engine/view_point.h"
#include "mesh_test_support.h"

namespace {

using meshtest::MeshSpec;
using Instance = std::unique_ptr<Kiv::KodrinIndexedMeshInstance>;

// One triangle skinned by the bone "root" (all three vertices, full weight).
MeshSpec Skinned(uint32_t maxBones = 1) {
    MeshSpec spec = OneTriangle();
    spec.maxWeights = 1;
    // With maxBones 0 the definition still has the bone "root", but
    // EachDefinitionGetsItsInstanceClass shows it gets the plain mesh's class.
    spec.maxBones = maxBones;
    spec.chunks[0].geom.weightMode = 2;
    spec.influences =
        std::vector<meshtest::Influence>{{"root", "", {}, {{0, {{0, 1}, {1, 1}, {2, 1}}}}}};
    return spec;
}

// Two chunks of two triangles; step 1 adds one face to chunk 0, step 2 two faces to chunk 1.
MeshSpec WithSteps() {
    MeshSpec spec;
    spec.chunks = {meshtest::Triangles(2), meshtest::Triangles(2)};
    meshtest::Pmin pmin;
    // As ProgressiveDetailMovesByWholeSteps shows, the steps leave 1 face at step 0, 2 at step 1
    // and 4 at step 2, which is all four triangles written.
    pmin.positions = {0, 1};
    pmin.changes = {{0, 0, 0, 0}, {3, 1, 0, 1}, {6, 2, 0, 1}};
    pmin.chunkSteps = {{0, 1}, {0, 1}, {1, 1}};
    pmin.steps = {1, 1, 1};
    spec.pmin = pmin;
    return spec;
}

class MeshInstanceTest : public MeshTest {
  protected:
    // The instance of a mesh written from spec, its chunks made triangle lists (kind 4).
    // softwareSkinning: the loader's "SoftwareAnimation" setting.
    Instance Make(const std::string& name, MeshSpec spec, bool softwareSkinning = false) {
        for (meshtest::Chnk& chunk : spec.chunks)
            chunk.geom.flags = 4;
        Kiv::KodrinGeometryBaseResource* resource = Resource(name, meshtest::WriteMesh(spec));
        // A file that fails to load gives no resource, so Make returns null; tests rely on that
        // for their "no instance" cases.
        if (!resource) return nullptr;
        // The setting is changed on the loaded resource before the instance is made, which is when
        // the tests see it take effect.
        if (softwareSkinning) resource->GetLoaderSettings().softwareAnimation = {1, 1};
        // The Instance owns the new object. Destroying it releases its lock on the resource, as
        // AnInstanceSharesTheDefinitionsChunksAndHoldsItsResource counts.
        return Instance(resource->CreateMeshInstance());
    }
    Kiv::Display& Display() { return *kernel.GetDisplay(); }
    // Culls and draws the instance in a new frame; the draw lines recorded.
    size_t DrawFrame(Kiv::KodrinIndexedMeshInstance& instance) {
        Display().BeginFrame();
        // The viewpoint carries this frame's number, so culling marks only what was visited in
        // this frame.
        Kiv::ViewPoint viewpoint(nullptr, Display().GetFrameNumber());
        instance.Cull(viewpoint, Kiv::Matrix4());
        // The instance's own cull is followed by a plain cull of every descendant, so its bones
        // count as visited when Render checks them.
        for (Particle* child : instance.GetChildren())
            MarkTree(*child, viewpoint);
        // Recording is on only around Render, so nothing from culling is counted. Only lines
        // starting with "Draw " count as draws.
        Display().SetRecording(true);
        Display().ClearCallLog();
        instance.Render(Display(), nullptr, Kiv::Matrix4());
        Display().SetRecording(false);
        size_t draws = 0;
        for (const std::string& line : Display().GetCallLog())
            draws += line.rfind("Draw ", 0) == 0;
        return draws;
    }
    using Particle = Kiv::Particle;
    static void MarkTree(Particle& particle, Kiv::ViewPoint& viewpoint) {
        // The qualified call runs the base Particle::Cull on each node whatever its class, and the
        // recursion reaches every descendant.
        particle.Particle::Cull(viewpoint, Kiv::Matrix4());
        for (Particle* child : particle.GetChildren())
            MarkTree(*child, viewpoint);
    }
};

TEST_F(MeshInstanceTest, EachDefinitionGetsItsInstanceClass) {
    MeshSpec noRoot = Skinned();
    (*noRoot.influences)[0].parent = "root"; // its own parent: no parentless bone
    const struct {
        const char* name;
        MeshSpec spec;
        int typeId; // 0: no instance
    } cases[] = {
        {"plain.im", OneTriangle(), 17}, {"bones-zero.im", Skinned(0), 17},
        {"skinned.im", Skinned(), 18},   {"rootless.im", noRoot, 0},
        {"plain.pm", OneTriangle(), 19}, {"skinned.pm", Skinned(), 20},
        {"rootless.pm", noRoot, 0},
    };
    // 17 and 18 are the plain and skinned ".im" classes, 19 and 20 the ".pm" ones. A skeleton with
    // maxBones 0 still gets 17, and a null instance counts as 0.
    for (const auto& c : cases) {
        const Instance instance = Make(c.name, c.spec);
        EXPECT_EQ(instance ? instance->GetTypeId() : 0, c.typeId) << c.name;
    }
}

TEST_F(MeshInstanceTest, NoInstanceWithoutAKernelOrALoadedDefinition) {
    temp.WriteFile("a.im", meshtest::WriteMesh(OneTriangle()));
    // Taken straight from the database rather than through Resource, this resource gives no
    // instance.
    auto* resource =
        dynamic_cast<Kiv::KodrinGeometryBaseResource*>(database.Get(Kiv::PString("a.im")));
    held.push_back(resource);
    EXPECT_EQ(resource->CreateMeshInstance(), nullptr);
    EXPECT_EQ(Make("broken.im",
                   [] {
                       MeshSpec s = OneTriangle();
                       // Bytes after the last chunk, inside the KIRF size, make the load fail, so
                       // Make returns null.
                       s.trailing = "junk";
                       return s;
                   }()),
              nullptr);
}

TEST_F(MeshInstanceTest, AnInstanceSharesTheDefinitionsChunksAndHoldsItsResource) {
    MeshSpec spec = OneTriangle();
    spec.attachments =
        std::vector<meshtest::Attachment>{{"p.centre", {1, 2, 3}}, {"a.light", {}}, {"x", {}}};
    const Instance instance = Make("shared.im", spec);
    ASSERT_TRUE(instance);
    Kiv::KodrinGeometryBaseResource* resource = instance->GetResource();
    // Each instance holds one lock on its resource: 1 now, 2 with the copy, and 1 again once the
    // copy is gone.
    EXPECT_EQ(resource->GetLockCount(), 1);
    EXPECT_EQ(instance->GetChunk(0), resource->GetDefinition()->GetChunk(0));
    // The instance's name is the resource name with "kivmesh/" in front.
    EXPECT_EQ(instance->GetName().View(), "kivmesh/shared.im");
    EXPECT_EQ(instance->GetFaceCount(), 1u);
    auto* point =
        dynamic_cast<Kiv::ReferencePoint*>(instance->FindByName(Kiv::PString("p.centre")));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->position, (Kiv::Vector3{1, 2, 3}));
    EXPECT_NE(instance->FindByName(Kiv::PString("a.light")), nullptr);
    EXPECT_EQ(instance->FindByName(Kiv::PString("x")), nullptr);

    Instance copy(static_cast<Kiv::KodrinIndexedMeshInstance*>(instance->CreateInstance()));
    EXPECT_EQ(resource->GetLockCount(), 2);
    // The copy shares its chunk array with the original.
    EXPECT_EQ(copy->GetChunkArray(), instance->GetChunkArray());
    EXPECT_NE(copy->FindByName(Kiv::PString("p.centre")), nullptr); // its own named points
    EXPECT_NE(copy->FindByName(Kiv::PString("a.light")),
              instance->FindByName(Kiv::PString("a.light")));
    copy.reset();
    EXPECT_EQ(resource->GetLockCount(), 1);
}

TEST_F(MeshInstanceTest, WithChunkBonesOnlyChunksOfVisitedBonesAreDrawn) {
    MeshSpec spec = Skinned(0); // a skeleton, but a static instance
    spec.chunks = {meshtest::Triangles(1), meshtest::Triangles(1), meshtest::Triangles(1)};
    spec.chunks[0].geom.chunkMaterialName = "root";
    spec.chunks[1].geom.chunkMaterialName = "nobody";
    const Instance instance = Make("bones.im", spec);
    ASSERT_TRUE(instance);
    // There is one slot per chunk. Chunk 0 names "root" and gets that bone; chunk 1 names a bone
    // that does not exist and chunk 2 names none, so both are null.
    ASSERT_EQ(instance->GetChunkBones().size(), 3u);
    EXPECT_NE(instance->GetChunkBones()[0], nullptr);
    EXPECT_EQ(instance->GetChunkBones()[1], nullptr);
    EXPECT_EQ(instance->GetChunkBones()[2], nullptr); // no name
    // One draw: only chunk 0, whose bone was visited in the cull, is drawn.
    EXPECT_EQ(DrawFrame(*instance), 1u);

    // A copy looks bones up again only for the chunks that had one.
    Instance copy(static_cast<Kiv::KodrinIndexedMeshInstance*>(instance->CreateInstance()));
    ASSERT_EQ(copy->GetChunkBones().size(), 3u);
    EXPECT_EQ(copy->GetChunkBones()[0], copy->FindByName(Kiv::PString("root")));
    // The copy's pointer is its own root bone, not the original's.
    EXPECT_NE(copy->GetChunkBones()[0], instance->GetChunkBones()[0]);
    EXPECT_EQ(copy->GetChunkBones()[1], nullptr);
}

TEST_F(MeshInstanceTest, ScaleAndCollision) {
    MeshSpec spec = OneTriangle(); // (0,0,0) (1,0,0) (0,1,0): its front faces +z
    const Instance instance = Make("hit.im", spec);
    ASSERT_TRUE(instance);
    const struct {
        Kiv::Vector3 point, direction;
        bool hit;
        float distance;
    } cases[] = {
        {{0.25f, 0.25f, 5}, {0, 0, -1}, true, 5},  // the front face
        {{0.25f, 0.25f, -5}, {0, 0, 1}, false, 0}, // the back face, one-sided
        {{0.9f, 0.9f, 5}, {0, 0, -1}, false, 0},   // beside the triangle
        {{0.25f, 0.25f, 5}, {0, 0, 1}, false, 0},  // pointing away
    };
    // best starts at 100, so any hit nearer than that counts. A front hit from z 5 straight down
    // lands 5 away.
    for (const auto& c : cases) {
        float best = 100;
        Kiv::TriangleFace face;
        EXPECT_EQ(instance->TestCollisionGeometry(c.point, c.direction, best, face), c.hit)
            << c.point.z;
        if (c.hit) {
            EXPECT_FLOAT_EQ(best, c.distance);
        }
    }
    // best is an upper bound: the hit at 5 is not nearer than 1, so none is reported.
    float near = 1;
    Kiv::TriangleFace face;
    EXPECT_FALSE(
        instance->TestCollisionGeometry({0.25f, 0.25f, 5}, {0, 0, -1}, near, face)); // not nearer

    instance->GetMaterial(0)->flags |= 1; // double-sided
    float best = 100;
    // Now that the material is double-sided, the back ray hits.
    EXPECT_TRUE(instance->TestCollisionGeometry({0.25f, 0.25f, -5}, {0, 0, 1}, best, face));

    instance->SetScale({2, 2, 2});
    EXPECT_TRUE(instance->IsScaled());
    best = 100;
    EXPECT_TRUE(instance->TestCollisionGeometry({0.25f, 0.25f, 5}, {0, 0, -1}, best, face));
    // This matches the ray being taken into the instance's unscaled space: z 5 divided by scale 2
    // leaves 2.5 to the plane.
    EXPECT_FLOAT_EQ(best, 2.5f); // in the instance's own space
    instance->SetScale({1, 0, 1});
    best = 100;
    // A scale with a zero component gives no hit.
    EXPECT_FALSE(instance->TestCollisionGeometry({0.25f, 0.25f, 5}, {0, 0, -1}, best, face));
    instance->SetScale({1, 1, 1});
    // Back at (1,1,1), the instance no longer counts as scaled.
    EXPECT_FALSE(instance->IsScaled());
}

TEST_F(MeshInstanceTest, ProgressiveDetailMovesByWholeSteps) {
    const Instance made = Make("steps.pm", WithSteps());
    auto* instance = dynamic_cast<Kiv::KodrinProgressiveMeshInstance*>(made.get());
    ASSERT_NE(instance, nullptr);
    // A new instance starts at the last step with all four faces, and its chunk 0 is its own
    // rather than the definition's.
    EXPECT_EQ(instance->GetCurrentStep(), 2u);
    EXPECT_EQ(instance->GetCurrentFaceCount(), 4u);
    EXPECT_NE(instance->GetChunk(0), instance->GetResource()->GetDefinition()->GetChunk(0));

    instance->SetDetail(2); // step 2 would leave 2, step 1 then 1: stop at 2
    EXPECT_EQ(instance->GetCurrentStep(), 1u);
    EXPECT_EQ(instance->GetCurrentFaceCount(), 2u);
    // GetFaceCount also follows the current step.
    EXPECT_EQ(instance->GetFaceCount(), 2u);
    instance->SetDetail(0); // step 0 stays
    EXPECT_EQ(instance->GetCurrentStep(), 0u);
    EXPECT_EQ(instance->GetCurrentFaceCount(), 1u);
    instance->SetDetail(3); // between two steps: at or above the target
    EXPECT_EQ(instance->GetCurrentFaceCount(), 4u);
    instance->SetDetail(1000); // past the last step: stays at the last
    EXPECT_EQ(instance->GetCurrentStep(), 2u);
    EXPECT_EQ(instance->GetFaceCount(), 4u);
    // A progressive instance refuses AddChunk.
    EXPECT_FALSE(instance->AddChunk(instance->GetChunk(0), nullptr));
}

// Lowering detail takes faces away from collision too: step 1 gives chunk 0 its second
// face (x 1..2) without adding vertices, so the face keeps every vertex once removed.
TEST_F(MeshInstanceTest, AFaceTheDetailRemovedIsNotHit) {
    MeshSpec spec;
    spec.chunks = {meshtest::Triangles(2)};
    meshtest::Pmin pmin;
    pmin.changes = {{0, 1, 0, 0}, {0, 1, 0, 0}};
    pmin.chunkSteps = {{0, 1}, {0, 1}};
    pmin.steps = {1, 1};
    spec.pmin = pmin;
    const Instance made = Make("faces.pm", spec);
    auto* instance = dynamic_cast<Kiv::KodrinProgressiveMeshInstance*>(made.get());
    ASSERT_NE(instance, nullptr);
    // A hit counts only if it lands on face 1 of chunk 0. That is the second triangle,
    // (1,0)-(2,0)-(1,1), which contains (1.25, 0.25).
    const auto hits = [&](float x) {
        float best = 100;
        Kiv::TriangleFace face;
        return instance->TestCollisionGeometry({x, 0.25f, 5}, {0, 0, -1}, best, face) &&
               face.face == 1;
    };
    ASSERT_TRUE(hits(1.25f));
    // Detail 1 is below step 1's two faces, so the instance drops to step 0 and face 1 is gone
    // from collision.
    instance->SetDetail(1);
    ASSERT_EQ(instance->GetCurrentStep(), 0u);
    EXPECT_FALSE(hits(1.25f));
    // Raising detail back to 2 restores the face.
    instance->SetDetail(2);
    EXPECT_TRUE(hits(1.25f));
}

TEST_F(MeshInstanceTest, ASoftwareSkinnedChunkMovesWithItsBone) {
    const Instance instance = Make("soft.im", Skinned(), true);
    ASSERT_TRUE(instance);
    Kiv::GeometryChunk* chunk = instance->GetChunk(0);
    // The loader setting flags the chunk as software-skinned, and the instance gets its own copy
    // so the definition's vertices stay put.
    ASSERT_NE(chunk->GetFlags() & Kiv::GeometryChunk::kSoftwareSkinned, 0u);
    EXPECT_NE(chunk, instance->GetResource()->GetDefinition()->GetChunk(0));
    DrawFrame(*instance);
    const Kiv::Vector3 before = chunk->GetPosition(1);
    auto* bone = static_cast<Kiv::ParticleBone*>(instance->FindByName(Kiv::PString("root")));
    ASSERT_NE(bone, nullptr);
    // The bone's rest is at the origin. Moved 5 along z, with full weight on every vertex, it
    // moves vertex 1 exactly 5 on the next draw, which is when skinning runs.
    bone->position = {0, 0, 5};
    DrawFrame(*instance);
    EXPECT_EQ(chunk->GetPosition(1), (Kiv::Vector3{before.x, before.y, before.z + 5}));
}

// Skinning in software rebuilds every chunk's positions: a chunk without weights is made
// the instance's own too, so neither the definition nor a copy sees its vertices move.
TEST_F(MeshInstanceTest, SoftwareSkinningWritesOnlyIntoTheInstancesOwnChunks) {
    MeshSpec spec = Skinned();
    spec.chunks.push_back(meshtest::Triangles(1, "rigid"));
    const Instance instance = Make("mixed.im", spec, true);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->GetChunkCount(), 2u);
    const Kiv::KodrinIndexedMeshDefinition* definition = instance->GetResource()->GetDefinition();
    // The rigid chunk has no software-skinning flag in the definition, yet the instance and the
    // copy each get a private copy of it.
    ASSERT_EQ(definition->GetChunk(1)->GetFlags() & Kiv::GeometryChunk::kSoftwareSkinned, 0u);
    Instance copy(static_cast<Kiv::KodrinIndexedMeshInstance*>(instance->CreateInstance()));
    EXPECT_NE(instance->GetChunk(1), definition->GetChunk(1));
    EXPECT_NE(copy->GetChunk(1), definition->GetChunk(1));
    EXPECT_NE(copy->GetChunk(1), instance->GetChunk(1));
    DrawFrame(*instance);
    // After the instance is drawn, vertex 1 of the rigid chunk, written as (1,0,0), is unchanged
    // in the definition and in the copy.
    EXPECT_EQ(definition->GetChunk(1)->GetPosition(1), (Kiv::Vector3{1, 0, 0}));
    EXPECT_EQ(copy->GetChunk(1)->GetPosition(1), (Kiv::Vector3{1, 0, 0}));
}

TEST_F(MeshInstanceTest, DisplaySkinnedChunksPointAtTheirOwnInstancesMatrices) {
    Instance first = Make("hard.im", Skinned());
    ASSERT_TRUE(first);
    const Kiv::KodrinIndexedMeshDefinition* definition = first->GetResource()->GetDefinition();
    // Without the loader's software setting, the definition is skinned on the display.
    ASSERT_TRUE(definition->IsHardwareSkinning());
    auto* skin = dynamic_cast<Kiv::KodrinInfluenceMesh*>(first.get());
    // The instance's chunk points at its own bone's skin matrix, while the definition's chunk
    // points at none.
    EXPECT_EQ(first->GetChunk(0)->GetAssignedInfluenceMatrix(0), &skin->GetBones()[0].skinMatrix);
    EXPECT_EQ(definition->GetChunk(0)->GetAssignedInfluenceMatrix(0), nullptr);

    Instance copy(static_cast<Kiv::KodrinIndexedMeshInstance*>(first->CreateInstance()));
    auto* copySkin = dynamic_cast<Kiv::KodrinInfluenceMesh*>(copy.get());
    Kiv::GeometryChunk* firstChunk = first->GetChunk(0);
    // The extra reference keeps the chunk alive past first.reset(), so the test can see its matrix
    // pointer cleared.
    firstChunk->AddReference();
    first.reset();
    EXPECT_EQ(firstChunk->GetAssignedInfluenceMatrix(0), nullptr); // released with its instance
    firstChunk->ReleaseReference();
    EXPECT_EQ(copy->GetChunk(0)->GetAssignedInfluenceMatrix(0),
              &copySkin->GetBones()[0].skinMatrix);
    // The copy's skeleton is its own root bone.
    EXPECT_EQ(copySkin->GetSkeleton(), copy->FindByName(Kiv::PString("root")));
    static_cast<Kiv::ParticleBone*>(copy->FindByName(Kiv::PString("root")))->position = {0, 0, 5};
    DrawFrame(*copy);
    // Moving that bone to z 5 and drawing puts the same translation into the matrix the chunk
    // points at.
    EXPECT_EQ(copy->GetChunk(0)->GetAssignedInfluenceMatrix(0)->GetTranslation(),
              (Kiv::Vector3{0, 0, 5}));
}

TEST_F(MeshInstanceTest, AddingAndAppendingChunks) {
    const Instance instance = Make("add.im", OneTriangle());
    ASSERT_TRUE(instance);
    Kiv::GeometryChunk* own = instance->GetChunk(0);
    const auto shared = instance->GetChunkArray();
    // AddChunk on an instance that still shares the definition's array first gives it an array of
    // its own.
    EXPECT_TRUE(instance->AddChunk(own, instance->GetMaterial(0)));
    EXPECT_EQ(instance->GetChunkCount(), 2u);
    EXPECT_NE(instance->GetChunkArray(), shared); // the definition's array is left alone
    EXPECT_EQ(shared->size(), 1u);

    EXPECT_TRUE(instance->AppendChunkGeometry(own, 0));
    // Appending a chunk to itself doubles the vertices from 3 to 6, and the appended indices are
    // moved past the old vertices, so old index 0 becomes 3.
    EXPECT_EQ(instance->GetChunk(0)->GetVertexCount(), 6);
    EXPECT_EQ(instance->GetChunk(0)->GetIndices()[3], 3);
    EXPECT_EQ(own->GetVertexCount(), 3); // appended to a copy
    // There is no chunk 5 to append to.
    EXPECT_FALSE(instance->AppendChunkGeometry(own, 5));

    auto* big = new Kiv::GeometryChunk(65535, 1, 3, 0, own->GetFlags(), own->GetHint(),
                                       own->GetItemKinds());
    // 65535 vertices plus the 3 already there would not fit in 16-bit indices.
    EXPECT_FALSE(instance->AppendChunkGeometry(big, 0)); // 16-bit indices would wrap
    // Without kNotSkinnedOnDisplay, this static instance refuses the chunk.
    auto* skinned = new Kiv::GeometryChunk(
        3, 1, 3, 0, own->GetFlags() & ~Kiv::GeometryChunk::kNotSkinnedOnDisplay, own->GetHint(),
        own->GetItemKinds());
    EXPECT_FALSE(instance->AddChunk(skinned, nullptr));
    // Both chunks were made with new here, so the test releases its references.
    skinned->ReleaseReference();
    big->ReleaseReference();
}

TEST_F(MeshInstanceTest, ProjectingVerticesAndTheFaceQueries) {
    const Instance instance = Make("project.im", OneTriangle());
    ASSERT_TRUE(instance);
    std::vector<Kiv::ProjectedPoint> points;
    // The 3x3 matrix swaps x and y, then the offset (10,20) is added: (1,0,0) becomes (0,1) and
    // then (10,21).
    instance->ProjectVertices(points, {0, 1, 0, 1, 0, 0, 0, 0, 1}, {10, 20});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].x, 10); // (1, 0, 0) with x and y swapped
    EXPECT_FLOAT_EQ(points[1].y, 21);
    const Kiv::TriangleFace face{instance.get(), 0, 0};
    // The centroid's x is the mean of 0, 1 and 0, which is a third.
    EXPECT_FLOAT_EQ(instance->GetFaceCentroid(face).x, 1.0f * 0.33333334f);
    EXPECT_EQ(instance->GetFaceMaterial(face), instance->GetMaterial(0));
    Kiv::TriangleFace across;
    // A one-triangle mesh written without NINF has no neighbour across edge 0.
    EXPECT_FALSE(instance->GetFaceNeighbour(face, 0, across));
}

TEST_F(MeshInstanceTest, BitmapsAreWrittenIntoAMaterialsTextureInTheDisplaysFormat) {
    MeshSpec spec = OneTriangle();
    spec.chunks[0].matl.textures = {{0, "paint.tga", 1}};
    temp.WriteFile("paint.tga", "not read before use");
    const Instance instance = Make("textured.im", spec);
    ASSERT_TRUE(instance);
    Kiv::Texture* texture = instance->GetMaterial(0)->GetTexture(0);
    ASSERT_NE(texture, nullptr);
    const struct {
        Kiv::Bitmap::Format format;
        bool written;
        int displayFormat;
    } cases[] = {
        {Kiv::Bitmap::kFormatBGRA, true, 1},
        {Kiv::Bitmap::kFormatBGRX, true, 3},
        {Kiv::Bitmap::kFormatRaw, false, 0},
    };
    for (const auto& c : cases) {
        const auto bitmap = Kiv::Bitmap::Create(2, 2, c.format, 16);
        ASSERT_TRUE(bitmap);
        const size_t before = texture->GetUploads().size();
        // Only BGRA and BGRX bitmaps are written, each adding one upload in the display format
        // listed in its case; a raw bitmap is refused.
        EXPECT_EQ(instance->SetTextureFromBitmap(7, 8, 0, 0, *bitmap), c.written) << c.format;
        if (c.written) {
            ASSERT_EQ(texture->GetUploads().size(), before + 1);
            EXPECT_EQ(texture->GetUploads().back().format, c.displayFormat);
            // The upload keeps the first argument, 7.
            EXPECT_EQ(texture->GetUploads().back().a, 7);
        }
    }
    const auto bitmap = Kiv::Bitmap::Create(2, 2, Kiv::Bitmap::kFormatBGRA);
    EXPECT_FALSE(instance->SetTextureFromBitmap(0, 0, 0, 3, *bitmap)); // no texture in that slot
    EXPECT_FALSE(instance->SetTextureFromBitmap(0, 0, 5, 0, *bitmap)); // no such material
    // A missing file fails as a texture source.
    EXPECT_FALSE(instance->SetTextureFromFile(0, 0, 0, 0, "missing.tga"));
}

// Two bones, "arm" first and "root" (its parent) second, each moving one vertex.
MeshSpec TwoBones() {
    MeshSpec spec = Skinned(2);
    // "arm" moves vertex 1, and "root", its parent, moves vertices 0 and 2, with two bones
    // allowed.
    spec.influences = std::vector<meshtest::Influence>{{"arm", "root", {}, {{0, {{1, 1}}}}},
                                                       {"root", "", {}, {{0, {{0, 1}, {2, 1}}}}}};
    return spec;
}

TEST_F(MeshInstanceTest, SkinnedChunksOfAnotherMeshKeepTheirSkinningByBoneName) {
    const Instance target = Make("target.im", Skinned(), true);
    const Instance other = Make("other.im", Skinned(), true);
    MeshSpec strange = Skinned();
    (*strange.influences)[0].name = "tail";
    const Instance stranger = Make("stranger.im", strange, true);
    ASSERT_TRUE(target && other && stranger);
    auto& dynamic = dynamic_cast<Kiv::KodrinDynamicIndexedMeshInstance&>(*target);
    const auto& otherSkin = dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*other);
    const auto& strangerSkin = dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*stranger);

    // Bones are matched by name. The target has no "tail", so the chunk is refused and the chunk
    // count stays 1.
    EXPECT_FALSE(
        dynamic.AddSkinnedChunk(stranger->GetChunk(0), nullptr, strangerSkin, 0)); // no bone "tail"
    EXPECT_EQ(target->GetChunkCount(), 1u);
    ASSERT_TRUE(dynamic.AddSkinnedChunk(other->GetChunk(0), other->GetMaterial(0), otherSkin, 0));
    ASSERT_EQ(target->GetChunkCount(), 2u);
    // The target's root now has a second group, for the added chunk at index 1.
    const auto& groups = dynamic.GetBones()[0].levels[0].groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].chunkIndex, 1u);

    DrawFrame(*target);
    // Moving root 5 along z shifts the added chunk's vertex 2 by 5 on the next draw, so the
    // target's bone skins the added chunk.
    const Kiv::Vector3 before = target->GetChunk(1)->GetPosition(2);
    static_cast<Kiv::ParticleBone*>(target->FindByName(Kiv::PString("root")))->position = {0, 0, 5};
    DrawFrame(*target);
    EXPECT_EQ(target->GetChunk(1)->GetPosition(2),
              (Kiv::Vector3{before.x, before.y, before.z + 5}));

    // Appending: the groups follow the vertices, merged into the chunk's own group.
    ASSERT_TRUE(dynamic.AppendSkinnedChunkGeometry(other->GetChunk(0), 0, otherSkin, 0));
    EXPECT_EQ(target->GetChunk(0)->GetVertexCount(), 6);
    const auto& merged = dynamic.GetBones()[0].levels[0].groups[0];
    ASSERT_EQ(merged.entries.size(), 6u);
    // Source vertex 0 lands at 3, after the 3 vertices already there.
    EXPECT_EQ(merged.entries[3].vertex, 3u);
    // There is no chunk 9 to append to.
    EXPECT_FALSE(dynamic.AppendSkinnedChunkGeometry(other->GetChunk(0), 9, otherSkin, 0));
}

TEST_F(MeshInstanceTest, ChunksSkinnedOnTheDisplayHaveTheirMatricesRenumbered) {
    const Instance target = Make("hard-target.im", Skinned());
    const Instance source = Make("hard-source.im", TwoBones());
    const Instance soft = Make("soft-source.im", Skinned(), true);
    ASSERT_TRUE(target && source && soft);
    auto& dynamic = dynamic_cast<Kiv::KodrinDynamicIndexedMeshInstance&>(*target);
    const auto& sourceSkin = dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*source);
    Kiv::GeometryChunk* chunk = source->GetChunk(0);

    // A software-skinned chunk does not go into a mesh skinned on the display.
    EXPECT_FALSE(dynamic.AddSkinnedChunk(soft->GetChunk(0), nullptr,
                                         dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*soft), 0));
    // The source chunk uses two matrices, one for "arm" and one for "root".
    ASSERT_EQ(chunk->GetInfluenceMatrices(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(dynamic.AddSkinnedChunk(chunk, nullptr, sourceSkin, 0)); // "arm" has no namesake
    const Instance narrow = Make("hard-narrow.im", Skinned());
    const auto& narrowSkin = dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*narrow);
    Kiv::GeometryChunk* one = narrow->GetChunk(0);
    ASSERT_FALSE(one->GetInfluenceMatrices().empty());
    ASSERT_TRUE(dynamic.AddSkinnedChunk(one, nullptr, narrowSkin, 0));
    Kiv::GeometryChunk* added = target->GetChunk(1);
    // The added chunk is a copy with one more index upload, and it points at the target's own bone
    // matrix.
    EXPECT_NE(added, one);
    EXPECT_EQ(added->GetIndexUploadCount(), one->GetIndexUploadCount() + 1);
    EXPECT_EQ(added->GetAssignedInfluenceMatrix(0), &dynamic.GetBones()[0].skinMatrix);
    // No vertex program with matrix registers: nothing appended.
    EXPECT_FALSE(dynamic.AppendSkinnedChunkGeometry(one, 0, narrowSkin, 0));
    // The target chunk still has only its 3 vertices.
    EXPECT_EQ(target->GetChunk(0)->GetVertexCount(), 3);
}

TEST_F(MeshInstanceTest, AppendedVerticesNameTheirBonesBySlotsOfTheTargetChunk) {
    MeshSpec rootFirst = TwoBones();
    std::swap((*rootFirst.influences)[0], (*rootFirst.influences)[1]);
    const Instance target = Make("slots-target.im", rootFirst);
    const Instance source = Make("slots-source.im", TwoBones());
    ASSERT_TRUE(target && source);
    auto& dynamic = dynamic_cast<Kiv::KodrinDynamicIndexedMeshInstance&>(*target);
    Kiv::GeometryChunk* own = target->GetChunk(0);
    Kiv::GeometryChunk* chunk = source->GetChunk(0);
    ASSERT_EQ(own->GetInfluenceMatrices(), (std::vector<int>{0, 1})); // root, arm
    // Source vertices 0 and 2 follow its matrix 1 (root, byte 3), vertex 1 its matrix 0 (arm).
    const uint32_t* sourceWords = chunk->GetWordItem(Kiv::kItemPackedIndices);
    // In both chunks, byte 3 marks slot 1 and byte 0 marks slot 0. The append swaps them because
    // the target's slots are in the other order.
    ASSERT_EQ(sourceWords[0] & 0xFF, 3u);
    ASSERT_EQ(sourceWords[1] & 0xFF, 0u);

    auto* program = new Kiv::VertexProgram(Kiv::VertexProgramEntry{"skin", "PNT", {}});
    program->SetMatrixRegisterRange(10, 16); // two matrices
    // With a program that has room for two matrices, the append goes through.
    own->SetVertexProgram(program);
    ASSERT_TRUE(dynamic.AppendSkinnedChunkGeometry(
        chunk, 0, dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*source), 0));
    Kiv::GeometryChunk* joined = target->GetChunk(0);
    const uint32_t* words = joined->GetWordItem(Kiv::kItemPackedIndices);
    ASSERT_EQ(joined->GetVertexCount(), 6);
    EXPECT_EQ(words[3] & 0xFF, 0u); // root: the target's slot 0
    EXPECT_EQ(words[4] & 0xFF, 3u); // arm: the target's slot 1
    EXPECT_EQ(words[5] & 0xFF, 0u);
    // Only the low byte of each packed word is rewritten.
    EXPECT_EQ(words[3] >> 8, sourceWords[0] >> 8); // unused bytes left alone
    // The target keeps its own two matrices, since no new slot was needed.
    EXPECT_EQ(joined->GetInfluenceMatrices(), (std::vector<int>{0, 1}));

    program->SetMatrixRegisterRange(10, 12); // room for no matrix
    EXPECT_FALSE(dynamic.AppendSkinnedChunkGeometry(
        chunk, 0, dynamic_cast<const Kiv::KodrinInfluenceMesh&>(*source), 0));
    program->ReleaseReference();
}

} // namespace
