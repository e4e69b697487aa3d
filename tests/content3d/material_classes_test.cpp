// The program's material classes: their own texture slots and what SetTexture keeps on a
// failure, the exact-class equality and the clones, the chunks each class makes for a
// hint, one-pass drawing, the gloss-rust passes chosen by "RustAge", its cube map turned
// with the view and its ambient colour put back.
#include "content3d/materials/bump_materials.h"
#include "content3d/materials/ground_materials.h"
#include "content3d/materials/multi_pfx_material.h"
#include "engine/resource_database.h"
#include "engine/resource_system.h"
#include "engine/temp_folder.h"
#include "engine/texture.h"
#include "materials_test_support.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Builds a folder of texture files and a database over it. a.tga is a small image written from raw
// bytes, and n.texture.txt points at it. broken.texture.txt names an image that is not there.
// cube.texture.txt lists six primaries, which the cube-map test expects to load as a cube map.
// shared_ is shared texture 0, which bump-class slots hold before one is set.
class MaterialClassesTest : public MaterialsTest {
  protected:
    // database_ is rooted at the temp folder, so names such as "n.texture" resolve to the files
    // written below.
    MaterialClassesTest() : database_(Kiv::PString(folder_.Root().c_str())) {
        folder_.WriteFile("a.tga",
                          "\0\0\x02"s + std::string(9, '\0') + "\x01\0\x01\0\x18\x20"s + "abc");
        folder_.WriteFile("n.texture.txt", "Primary=a.tga\n");
        folder_.WriteFile("broken.texture.txt", "Primary=missing.tga\n");
        std::string six;
        for (int i = 0; i < 6; ++i)
            six += "Primary=a.tga\n";
        folder_.WriteFile("cube.texture.txt", six);
        // The destructor releases one reference on this texture.
        shared_ = kernel_.GetTextureManager()->GetSharedTextures().GetTexture(0);
    }
    ~MaterialClassesTest() override { shared_->ReleaseReference(); }

    // folder_ must stay declared before database_: members initialize in declaration order, and
    // database_'s constructor reads folder_.Root().
    TempFolder folder_;
    Kiv::ResourceSystem system_;
    Kiv::ResourceDatabase database_;
    Kiv::Texture* shared_;
};

// Return codes seen here are 0 on success and 3 when there is no database or the texture cannot be
// found. A failed set leaves the slot with its previous texture.
TEST_F(MaterialClassesTest, BumpSlotsKeepTheirTextureOnFailure) {
    Kiv::Material* bump = Make("m.tbumptex");
    EXPECT_EQ(bump->GetTexture(8), shared_); // never empty
    EXPECT_EQ(bump->IsLoaded(), 0);
    EXPECT_EQ(bump->SetTexture(8, nullptr, 1.0f), 3);
    EXPECT_EQ(bump->SetTexture(8, &database_, Kiv::PString("none.texture"), 1.0f), 3);
    EXPECT_EQ(bump->GetTexture(8), shared_);

    // A successful set resets the cached alpha hint to -1, so it is set to 0 first to make the
    // reset visible.
    bump->SetCachedAlphaHint(0);
    EXPECT_EQ(bump->SetTexture(8, &database_, Kiv::PString("n.texture"), 0.5f), 0);
    EXPECT_EQ(bump->GetCachedAlphaHint(), -1);
    EXPECT_EQ(bump->GetTexture(8)->GetName().View(), "n.texture");
    EXPECT_EQ(bump->GetTextureDefinition(8)->amount, 0.5f);
    EXPECT_EQ(bump->IsLoaded(), 4); // not loaded yet
    // Activate loads the slot's texture, after which IsLoaded reports 0.
    bump->Activate(0);
    EXPECT_EQ(bump->IsLoaded(), 0);

    Kiv::Texture* before = bump->GetTexture(8);
    // DuplicateTexture puts a different texture object in the slot.
    EXPECT_EQ(bump->DuplicateTexture(8), 0);
    EXPECT_NE(bump->GetTexture(8), before);

    // broken.texture exists, so the set succeeds, but its image is missing, so activating it
    // leaves IsLoaded at 4.
    ASSERT_EQ(bump->SetTexture(8, &database_, Kiv::PString("broken.texture"), 1.0f), 0);
    bump->Activate(0);
    EXPECT_EQ(bump->IsLoaded(), 4);
}

// Runs the same checks on both bump classes that share the index-9 base.
TEST_F(MaterialClassesTest, TheIndexNineTextureAndItsAmount) {
    auto* gloss = Make<Kiv::KodrinBumpGlossMaterial>("m.tbumpgloss");
    auto* env = Make<Kiv::KodrinBumpEnvMaterial>("m.tbumpenv");
    for (Kiv::KodrinBumpIndex9Material* material :
         {static_cast<Kiv::KodrinBumpIndex9Material*>(gloss),
          static_cast<Kiv::KodrinBumpIndex9Material*>(env)}) {
        EXPECT_EQ(material->GetTexture(9), shared_);
        // The index-9 amount starts at 0 and takes the amount passed with the texture.
        EXPECT_EQ(material->GetIndex9Amount(), 0.0f);
        EXPECT_EQ(material->SetTexture(9, shared_, 0.6f), 0);
        EXPECT_EQ(material->GetIndex9Amount(), 0.6f);
        // A failed set by name keeps shared_ in slot 9.
        EXPECT_EQ(material->SetTexture(9, &database_, Kiv::PString("none.texture"), 1.0f), 3);
        EXPECT_EQ(material->GetTexture(9), shared_);
        ASSERT_EQ(material->SetTexture(9, &database_, Kiv::PString("n.texture"), 1.0f), 0);
        EXPECT_EQ(material->IsLoaded(), 4); // the index-9 texture decides first
        // 5 is the answer for a slot the class does not have, both by name and by texture pointer.
        EXPECT_EQ(material->SetTexture(3, &database_, Kiv::PString("n.texture"), 1.0f), 5)
            << "a slot the material does not have, told from a texture that is missing";
        EXPECT_EQ(material->SetTexture(3, shared_, 1.0f), 5);
    }
}

// Unlike the bump classes, slot 12 starts empty, and duplicating an empty slot fails with 3. A
// failed set also empties the slot rather than keeping the last texture.
TEST_F(MaterialClassesTest, MultiPFXTakesTheEmptyAnswer) {
    auto* pfx = Make<Kiv::KodrinMultiPFXMaterial>("m.tmpfx");
    EXPECT_EQ(pfx->GetTexture(12), nullptr);
    EXPECT_EQ(pfx->DuplicateTexture(12), 3);
    ASSERT_EQ(pfx->SetTexture(12, &database_, Kiv::PString("n.texture"), 1.0f), 0);
    EXPECT_NE(pfx->GetTexture(12), nullptr);
    EXPECT_EQ(pfx->SetTexture(12, &database_, Kiv::PString("none.texture"), 1.0f), 3);
    EXPECT_EQ(pfx->GetTexture(12), nullptr);
    EXPECT_EQ(pfx->IsLoaded(), 4);
}

// gloss and env start with the same textures in slots 8 and 9 but compare unequal either way
// round, so IsEqual needs the exact class.
TEST_F(MaterialClassesTest, EqualityIsOfTheExactClassAndClonesCopy) {
    auto* gloss = Make<Kiv::KodrinBumpGlossMaterial>("m.tbumpgloss");
    auto* env = Make<Kiv::KodrinBumpEnvMaterial>("m.tbumpenv");
    EXPECT_EQ(gloss->GetTexture(8), env->GetTexture(8));
    EXPECT_EQ(gloss->GetTexture(9), env->GetTexture(9));
    EXPECT_FALSE(gloss->IsEqual(*env));
    EXPECT_FALSE(env->IsEqual(*gloss));

    // For the env class the amount given with slot 9 is its env amount, and the clone carries 0.3
    // over.
    env->SetTexture(9, shared_, 0.3f);
    Kiv::Material* envCopy = env->Clone();
    // Clones go into materials_ next to those Make creates.
    materials_.push_back(envCopy);
    ASSERT_NE(dynamic_cast<Kiv::KodrinBumpEnvMaterial*>(envCopy), nullptr);
    EXPECT_EQ(static_cast<Kiv::KodrinBumpEnvMaterial*>(envCopy)->GetEnvAmount(), 0.3f);
    EXPECT_TRUE(envCopy->IsEqual(*env));

    auto* noAlpha = Make<Kiv::KodrinOneTexNoAlphaMaterial>("m.tonetexnoalpha");
    noAlpha->depthWrite = 0;
    noAlpha->alphaTest = 1;
    Kiv::Material* noAlphaCopy = noAlpha->Clone();
    materials_.push_back(noAlphaCopy);
    auto* copied = dynamic_cast<Kiv::KodrinOneTexNoAlphaMaterial*>(noAlphaCopy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->depthWrite, 0);
    EXPECT_EQ(copied->alphaTest, 1);
    EXPECT_TRUE(copied->IsEqual(*noAlpha));
    // Changing depthWrite on the copy breaks equality, so IsEqual compares that field.
    copied->depthWrite = 1;
    EXPECT_FALSE(copied->IsEqual(*noAlpha));

    // Each class named here clones to the same type name and compares equal to its source.
    for (const char* type : {"m.tbumptex", "m.tglossrust", "m.tmpfx", "m.nofogtex"}) {
        Kiv::Material* material = Make(type);
        Kiv::Material* copy = material->Clone();
        ASSERT_NE(copy, nullptr) << type;
        materials_.push_back(copy);
        EXPECT_EQ(copy->GetTypeName(), material->GetTypeName()) << type;
        EXPECT_TRUE(copy->IsEqual(*material)) << type;
    }
}

// Each row builds a hint, makes a chunk for one material class and checks the chunk's item kinds,
// flags and sharing calls. It also checks whether the chunk carries a RustAge property. Most rows
// show 0x44 and skinned rows 0x1044. Two skinned rows show 0x04 and add kinds 9 and 10 instead:
// m.tbumptex under a non-standard hint, and m.tonetexnoalpha when the display does not skin in
// software. indexMode 1 adds SetIndexDataDynamic in both rows that use it.
TEST_F(MaterialClassesTest, ChunksEachClassMakes) {
    using Hint = Kiv::ChunkHint;
    const uint8_t lit = Hint::kSoftwareLighting;
    const uint8_t skinned = Hint::kSkinned;
    const struct {
        const char* type;
        bool standard;
        uint8_t flags;
        int vertexMode;
        int indexMode;
        bool displaySkinsInSoftware;
        std::vector<int> items;
        uint32_t chunkFlags;
        Lines sharing;
        bool rustAge;
    } cases[] = {
        {"m.tbumptex", true, 0, 2, 2, false, {1, 4, 15, 27}, 0x44, {}, false},
        {"m.tbumptex",
         true,
         lit | skinned,
         2,
         1,
         false,
         {1, 4, 15, 27},
         0x1044,
         {"SetVertexDataDynamic 0 -2 1", "SetVertexDataShared 0 0 0", "SetIndexDataDynamic"},
         false},
        {"m.tbumptex",
         true,
         skinned,
         3,
         2,
         false,
         {1, 4, 15, 27},
         0x1044,
         {"SetVertexDataDynamic 0 -2 1", "SetVertexDataShared 0 0 0"},
         false},
        {"m.tbumptex",
         true,
         0,
         1,
         2,
         false,
         {1, 4, 15, 27},
         0x44,
         {"SetVertexDataDynamic 0 -2 1"},
         false},
        {"m.tbumptex", false, lit | skinned, 2, 2, false, {1, 4, 15, 27, 9, 10}, 0x04, {}, false},
        {"m.tbumpgloss",
         true,
         0,
         2,
         2,
         false,
         {1, 4, 15, 27},
         0x44,
         {"SetVertexDataShared 0 -3 0"},
         true},
        {"m.tbumpgloss",
         true,
         skinned,
         2,
         2,
         false,
         {1, 4, 15, 27},
         0x1044,
         {"SetVertexDataDynamic 0 -2 1", "SetVertexDataShared 0 0 0"},
         true},
        {"m.tbumpenv",
         true,
         0,
         2,
         2,
         false,
         {1, 4, 15, 27},
         0x44,
         {"SetVertexDataShared 0 -3 0"},
         false},
        {"m.tglossrust",
         true,
         0,
         2,
         2,
         false,
         {1, 4, 15},
         0x44,
         {"SetVertexDataShared 0 -3 0"},
         true},
        {"m.tonetexnoalpha",
         true,
         lit,
         2,
         2,
         false,
         {1, 2, 15},
         0x44,
         {"SetVertexDataShared 0 0 0"},
         false},
        {"m.tonetexnoalpha",
         true,
         skinned,
         2,
         2,
         false,
         {1, 4, 15, 9, 10},
         0x04,
         {"SetVertexDataDynamic 0 -2 1", "SetVertexDataShared 0 0 0"},
         false},
        {"m.tonetexnoalpha",
         true,
         skinned,
         3,
         1,
         true,
         {1, 4, 15},
         0x1044,
         {"SetVertexDataShared 0 0 0", "SetIndexDataDynamic"},
         false},
        {"m.tmpfx",
         true,
         0,
         1,
         2,
         false,
         {1, 2, 15},
         0x44,
         {"SetVertexDataDynamic 0 -2 1", "SetVertexDataShared 0 0 0", "SetVertexType 99 0"},
         false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.type) + " flags " + std::to_string(c.flags) +
                                 " mode " + std::to_string(c.vertexMode);
        // Only the last m.tonetexnoalpha row turns on software skinning; it is turned back off
        // after the loop.
        display_->SetSoftwareSkinning(c.displaySkinsInSoftware);
        Hint hint = c.standard ? Kiv::StandardChunkHint() : Hint();
        hint.flags = c.flags;
        hint.vertexBufferMode = c.vertexMode;
        hint.indexBufferMode = c.indexMode;
        // Four weights per vertex in every row.
        hint.weightsPerVertex = 4;
        Kiv::GeometryChunk* chunk = Chunk(*Make(c.type), hint);
        ASSERT_NE(chunk, nullptr) << what;
        EXPECT_EQ(chunk->GetItemKinds(), c.items) << what;
        EXPECT_EQ(chunk->GetFlags(), c.chunkFlags) << what;
        EXPECT_EQ(chunk->GetSharingCalls(), c.sharing) << what;
        EXPECT_EQ(chunk->HasChunkProperty("RustAge"), c.rustAge) << what;
        // Reading RustAge gives 0 whether or not the chunk carries the property.
        EXPECT_EQ(chunk->GetChunkProperty("RustAge"), 0.0f) << what;
    }
    display_->SetSoftwareSkinning(false);
}

// The vertex type is made on the first chunk and reused: both chunks and the material hold the
// same pointer, registered with the display. Its id 99 matches the "SetVertexType 99 0" sharing
// call in the chunk table.
TEST_F(MaterialClassesTest, MultiPFXMakesItsVertexTypeOnce) {
    auto* pfx = Make<Kiv::KodrinMultiPFXMaterial>("m.tmpfx");
    EXPECT_EQ(pfx->GetVertexType(), nullptr);
    Kiv::GeometryChunk* first = Chunk(*pfx);
    const Kiv::VertexType* type = pfx->GetVertexType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Chunk(*pfx)->GetVertexType(), type);
    EXPECT_EQ(first->GetVertexType(), type);
    EXPECT_TRUE(display_->IsVertexTypeRegistered(type));
    EXPECT_EQ(type->GetId(), 99);
    EXPECT_EQ(type->GetStreamCount(), 1);
    ASSERT_EQ(type->GetItems().size(), 4u);
    const int kinds[] = {1, 2, 15, 16};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(type->GetItems()[i].kind, kinds[i]);
    // The fourth item, kind 16, takes its data from kind 15 and has no name.
    EXPECT_EQ(type->GetItems()[3].source, 15);
    EXPECT_EQ(type->GetItems()[3].name, "");
}

// A single chunk draws in one pass. The log shows state set-up, lighting with the chunk's opacity
// 0.5 first, the model translation and one draw. Then the cull, blend, texture stage, alpha test,
// depth write and colour material states are put back.
TEST_F(MaterialClassesTest, OnePassDrawing) {
    Kiv::Material* noAlpha = Make("m.tonetexnoalpha");
    Kiv::GeometryChunk* chunk = Chunk(*noAlpha);
    chunk->SetOpacity(0.5f);
    const Kiv::Matrix4 model = Kiv::Matrix4::Translation({1, 2, 3});
    Record();
    noAlpha->RenderChunk(*display_, nullptr, chunk, nullptr, &model, -1);
    EXPECT_EQ(Log(), (Lines{"SetCullMode 1", "ClearTextureStage 0", "SetBlendFactors 4 5",
                            "ApplyStageProgram 0", "SetAlphaTest 0", "SetDepthWrite 1",
                            "SetColorMaterialMode 5", "SetLightingState 0.5 0 0 0 1",
                            "SetModelMatrix 1 2 3", "Draw - 4 1", "SetCullMode 1",
                            "SetBlendFactors 1 0", "ResetTextureStage 0", "SetAlphaTest 0",
                            "SetDepthWrite 1", "SetColorMaterialMode 0"}));

    Kiv::Material* pfx = Make("m.tmpfx");
    Kiv::GeometryChunk* chunks[] = {Chunk(*pfx), Chunk(*pfx)};
    const Kiv::Matrix4* models[] = {&model, &model};
    Record();
    // Batched, the two stage programs are applied once, each chunk gets its own lighting state and
    // draw, and texture matrix 1 is reset once at the end.
    pfx->RenderNumChunks(*display_, &viewport_, chunks, nullptr, models, 2);
    const Lines log = Log();
    Lines steps;
    // rfind with position 0 tests for a prefix, keeping only the steps under check.
    for (const std::string& line : log) {
        if (line.rfind("ApplyStageProgram", 0) == 0 || line.rfind("SetLightingState", 0) == 0 ||
            line.rfind("Draw", 0) == 0 || line.rfind("ResetTextureMatrix", 0) == 0) {
            steps.push_back(line);
        }
    }
    EXPECT_EQ(steps, (Lines{"ApplyStageProgram 0", "ApplyStageProgram 1",
                            "SetLightingState 1 0 0 0 1", "Draw - 4 1",
                            "SetLightingState 1 0 0 0 1", "Draw - 4 1", "ResetTextureMatrix 1"}));
}

// RustAge picks the pass per chunk: 0.25 draws the reflective pass and 0.75 the rust pass. In the
// rust pass the lighting alpha is 1.5 minus RustAge, 0.75 here.
TEST_F(MaterialClassesTest, GlossRustChoosesItsPassByRustAge) {
    Kiv::Material* rust = Make("m.tglossrust");
    rust->specular = {0.4f, 0.4f, 0.4f, 1};
    display_->SetSceneAmbient({0.2f, 0.2f, 0.2f, 1});
    Kiv::GeometryChunk* chunk = Chunk(*rust);
    Record();
    rust->RenderChunk(*display_, &viewport_, chunk, nullptr, nullptr, -1);
    EXPECT_TRUE(Log().empty()); // no reflection texture yet
    // Once slot 9 is set, each draw is bracketed by the same set-up and clean-up lines.
    ASSERT_EQ(rust->SetTexture(9, shared_, 1.0f), 0);

    const Lines start = {"SetCullMode 1", "ClearTextureStage 0", "SetBlendFactors 4 5",
                         "BindTexture 1 SharedTexture0"};
    const Lines clear = {"SetCullMode 1", "SetBlendFactors 1 0", "ResetTextureStage 1",
                         "ResetTextureStage 0"};
    const struct {
        float rustAge;
        Lines passes;
    } cases[] = {
        // reflective: constants (1 - 2 x 0.25) x 1; a plain texture is sphere-mapped
        {0.25f,
         {"SetLightingState 1 0.4 0.4 0.4 1", "SetModelMatrix 0 0 0", "ChangeTexGen 0",
          "ApplyStageProgram 0", "ApplyStageProgram 1", "SetTextureStageConstant 0 0.5 0.5 0.5 0.5",
          "SetTextureStageConstant 1 0.5 0.5 0.5 0.5", "SetSphericalTexureCoordinates",
          "Draw - 4 1", "ResetTextureMatrix 1"}},
        // rust: specular x (1.5 - 0.75); scene ambient x white, alpha (0.75 - 0.5) x 2
        {0.75f,
         {"SetLightingState 1 0.3 0.3 0.3 0.75", "SetModelMatrix 0 0 0", "ApplyStageProgram 0",
          "ApplyStageProgram 1", "SetTextureStageConstant 0 0.2 0.2 0.2 0.5",
          "SetTextureStageConstant 1 0.2 0.2 0.2 0.5", "Draw - 4 1"}},
    };
    const Kiv::Matrix4 identity;
    for (const auto& c : cases) {
        chunk->SetChunkProperty("RustAge", c.rustAge);
        Record();
        rust->RenderChunk(*display_, &viewport_, chunk, nullptr, &identity, -1);
        Lines expected = start;
        expected.insert(expected.end(), c.passes.begin(), c.passes.end());
        expected.insert(expected.end(), clear.begin(), clear.end());
        EXPECT_EQ(Log(), expected) << c.rustAge;
        // Specular is put back to 0.4 after the rust pass lit with 0.3, and ambient reads as white
        // after each draw.
        EXPECT_EQ(rust->specular, (Kiv::Color{0.4f, 0.4f, 0.4f, 1})) << c.rustAge;
        EXPECT_EQ(rust->ambient, (Kiv::Color{1, 1, 1, 1})) << c.rustAge;
    }
}

// A cube-mapped reflection under a view turned 90 degrees about z (rows (0,1,0),
// (-1,0,0), (0,0,1)) whose material ignores its blend factors (flag bit 1), so the view
// is used: the texture matrix is the transposed view rotation, rows (0,-1,0), (1,0,0),
// (0,0,1), times the reflection matrix, rows (1,0,0,0), (0,0,1,0), (0,-1,0,0), (0,0,0,1):
// rows (0,0,-1,0), (1,0,0,0), (0,-1,0,0), (0,0,0,1), set on stage 1 and as the current one.
TEST_F(MaterialClassesTest, GlossRustTurnsItsCubeMapWithTheView) {
    Kiv::Material* rust = Make("m.tglossrust");
    auto* reflective = dynamic_cast<Kiv::ReflectiveMaterial*>(rust);
    ASSERT_NE(reflective, nullptr);
    reflective->SetReflectionMatrix(
        Kiv::Matrix4(std::array<float, 16>{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    rust->flags |= 2;
    Kiv::Texture* cube =
        kernel_.GetTextureManager()->GetTexture(&database_, Kiv::PString("cube.texture"));
    ASSERT_NE(cube, nullptr);
    cube->Activate(0);
    ASSERT_EQ(cube->GetKind(), Kiv::Texture::kCubeMap);
    ASSERT_EQ(rust->SetTexture(9, cube, 1.0f), 0);
    Kiv::Matrix4 view;
    view.At(0, 0) = 0;
    view.At(0, 1) = 1;
    view.At(1, 0) = -1;
    view.At(1, 1) = 0;
    // The camera carries the turned view that the texture matrix is built from.
    camera_.SetViewTransform(view);
    Kiv::GeometryChunk* chunk = Chunk(*rust);
    const Kiv::Matrix4 identity;
    Record();
    rust->RenderChunk(*display_, &viewport_, chunk, nullptr, &identity, -1);
    const Kiv::Matrix4 expected(
        std::array<float, 16>{0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1});
    Lines lines;
    // Every recorded texture-matrix call must carry the expected matrix, and there must be exactly
    // two: the current one and stage 1.
    for (const auto& recorded : display_->GetRecordedMatrices()) {
        if (recorded.line.find("TextureMatrix") == std::string::npos) continue;
        lines.push_back(recorded.line);
        EXPECT_EQ(recorded.matrix, expected) << recorded.line;
    }
    EXPECT_EQ(lines, (Lines{"SetCurrentTextureMatrix", "SetTextureMatrix 1"}));
    EXPECT_EQ(display_->GetTextureMatrix(1), Kiv::Matrix4()); // reset after the draw
    // Releases one reference on the cube texture.
    cube->ReleaseReference();
}

// The passes draw with a white ambient colour and put the material's own back; the rust
// constants take the scene ambient times that own colour: 0.2 x (0.5, 0.25, 0.125).
TEST_F(MaterialClassesTest, GlossRustPutsItsAmbientColourBack) {
    Kiv::Material* rust = Make("m.tglossrust");
    ASSERT_EQ(rust->SetTexture(9, shared_, 1.0f), 0);
    const Kiv::Color own{0.5f, 0.25f, 0.125f, 1};
    rust->ambient = own;
    display_->SetSceneAmbient({0.2f, 0.2f, 0.2f, 1});
    Kiv::GeometryChunk* chunk = Chunk(*rust);
    const Kiv::Matrix4 identity;
    // Both passes are drawn singly and then batched, and after each the material's own ambient
    // colour must be back.
    for (const float rustAge : {0.25f, 0.75f}) {
        chunk->SetChunkProperty("RustAge", rustAge);
        Record();
        rust->RenderChunk(*display_, &viewport_, chunk, nullptr, &identity, -1);
        EXPECT_EQ(rust->ambient, own) << rustAge;
        Kiv::GeometryChunk* chunks[] = {chunk};
        // The batch gets one light list entry, null.
        const Kiv::LightList* lights[] = {nullptr};
        const Kiv::Matrix4* models[] = {&identity};
        rust->RenderNumChunks(*display_, &viewport_, chunks, lights, models, 1);
        EXPECT_EQ(rust->ambient, own) << rustAge;
    }
    // Only the two 0.75 rust-pass draws match; their stage constant alpha is (0.75 - 0.5) x 2 =
    // 0.5.
    EXPECT_EQ(LogOf("SetTextureStageConstant 0 0.1"),
              (Lines{"SetTextureStageConstant 0 0.1 0.05 0.025 0.5",
                     "SetTextureStageConstant 0 0.1 0.05 0.025 0.5"}));
}

} // namespace

namespace {

// Each class activates its textures in its own order, and a texture put in a slot takes the
// material's resource priority.
TEST_F(MaterialClassesTest, ActivateOrderAndPriority) {
    auto named = [&](const char* name) {
        Kiv::Texture* texture =
            kernel_.GetTextureManager()->GetTexture(&database_, Kiv::PString(name));
        EXPECT_NE(texture, nullptr) << name;
        return texture;
    };
    Kiv::Texture* base = named("n.texture");
    Kiv::Texture* other = named("broken.texture");
    const struct {
        const char* type;
        int own;
        Lines order;
    } cases[] = {
        {"m.tbumptex", 8, {"ActivateTexture broken.texture 2", "ActivateTexture n.texture 2"}},
        {"m.tbumpenv", 8, {"ActivateTexture broken.texture 2", "ActivateTexture n.texture 2"}},
        {"m.tbumpgloss",
         9,
         {"ActivateTexture broken.texture 2", "ActivateTexture SharedTexture0 2",
          "ActivateTexture n.texture 2"}},
        {"m.tmpfx", 12, {"ActivateTexture n.texture 2", "ActivateTexture broken.texture 2"}},
    };
    for (const auto& c : cases) {
        Kiv::Material* material = Make(c.type);
        material->SetResourcePriority(7);
        ASSERT_EQ(material->SetTexture(0, base, 1.0f), 0) << c.type;
        ASSERT_EQ(material->SetTexture(c.own, other, 1.0f), 0) << c.type;
        // other took priority 7 from the material when it was set, and is reset to 0 so the next
        // case sees the change again.
        EXPECT_EQ(other->GetPriority(), 7) << c.type;
        other->SetResourcePriority(0);
        Record();
        // The bump classes activate their own slot before slot 0, and m.tbumpgloss also activates
        // the shared texture still in slot 8 between them. m.tmpfx activates slot 0 first.
        material->Activate(2);
        EXPECT_EQ(LogOf("ActivateTexture"), c.order) << c.type;
    }
    Kiv::Material* pfx = Make("m.tmpfx");
    pfx->SetTexture(12, other, 1.0f);
    pfx->SetResourcePriority(5);
    EXPECT_EQ(other->GetPriority(), 5); // the second texture follows the material
    // Releases one reference on each of the two textures fetched by name.
    base->ReleaseReference();
    other->ReleaseReference();
}

// Three chunks are submitted with RustAge 0.75, 0.25 and 0.5, yet the 0.25 reflective draw comes
// first, then the rust draws in submitted order. Worked for 0.5: lighting is 0.4 x (1.5 - 0.5) =
// 0.4 with alpha 1, and the stage alpha is (0.5 - 0.5) x 2 = 0. The stage colours are 0, with no
// scene ambient set in this test.
TEST_F(MaterialClassesTest, GlossRustDrawsEveryReflectionBeforeAnyRust) {
    Kiv::Material* rust = Make("m.tglossrust");
    rust->specular = {0.4f, 0.4f, 0.4f, 1};
    ASSERT_EQ(rust->SetTexture(9, shared_, 1.0f), 0);
    Kiv::GeometryChunk* chunks[] = {Chunk(*rust), Chunk(*rust), Chunk(*rust)};
    chunks[0]->SetChunkProperty("RustAge", 0.75f);
    chunks[1]->SetChunkProperty("RustAge", 0.25f);
    chunks[2]->SetChunkProperty("RustAge", 0.5f); // no reflection left: the rust pass, alpha 0
    const Kiv::Matrix4 model;
    const Kiv::Matrix4* models[] = {&model, &model, &model};
    Record();
    rust->RenderNumChunks(*display_, &viewport_, chunks, nullptr, models, 3);
    Lines steps;
    for (const std::string& line : Log()) {
        if (line.rfind("SetLightingState", 0) == 0 || line.rfind("Draw", 0) == 0 ||
            line.rfind("SetTextureStageConstant 0", 0) == 0) {
            steps.push_back(line);
        }
    }
    EXPECT_EQ(steps,
              (Lines{"SetLightingState 1 0.4 0.4 0.4 1",
                     "SetTextureStageConstant 0 0.5 0.5 0.5 0.5", "Draw - 4 1",
                     "SetLightingState 1 0.3 0.3 0.3 0.75", "SetTextureStageConstant 0 0 0 0 0.5",
                     "Draw - 4 1", "SetLightingState 1 0.4 0.4 0.4 1",
                     "SetTextureStageConstant 0 0 0 0 0", "Draw - 4 1"}));
    // After the batch, specular and ambient are back to their values from before it.
    EXPECT_EQ(rust->specular, (Kiv::Color{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(rust->ambient, (Kiv::Color{1, 1, 1, 1}));
}

} // namespace
