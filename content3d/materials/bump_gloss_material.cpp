// KodrinBumpGlossMaterial: the gloss map faded by the chunk's "RustAge", with white ambient
// for the whole chunk.
#include <typeinfo>

#include "content3d/materials/bump_materials.h"
#include "engine/display.h"

namespace Kiv {

namespace {

// The index-9 texture serves as the gloss map on stage 3, which
// KodrinBumpIndex9Material::ClearDisplayState resets.
constexpr int kGlossStage = 3;
constexpr int kNormalMapStage = 1;
// One 8-bit step; below it the gloss would not show.
constexpr float kVisibleGloss = 1.0f / 255.0f; // 0.003921569
constexpr Color kWhite{1, 1, 1, 1};

} // namespace

// Takes one reference to each non-null rust program; the destructor gives them back.
KodrinBumpGlossMaterial::KodrinBumpGlossMaterial(
    MaterialManager* manager, RenderingCache* chunkCache, RenderingCache* maskCache,
    RenderingCache* blendCache, const BumpPrograms& programs, const BumpPrograms& rustPrograms)
    : KodrinBumpIndex9Material(manager, chunkCache, maskCache, blendCache, programs),
      rustPrograms_(rustPrograms) {
    AddProgramReferences(rustPrograms_);
}

KodrinBumpGlossMaterial::~KodrinBumpGlossMaterial() {
    ReleasePrograms(rustPrograms_);
}

Material* KodrinBumpGlossMaterial::Clone() const {
    auto* copy =
        dynamic_cast<KodrinBumpGlossMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (!copy) return nullptr;
    copy->InitInstance(*this);
    copy->CopyBumpTexture(*this);
    copy->CopyIndex9(*this);
    return copy;
}

bool KodrinBumpGlossMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           Index9Equal(static_cast<const KodrinBumpIndex9Material&>(other));
}

void KodrinBumpGlossMaterial::Activate(int level) {
    // The gloss slot is activated before the base activates the bump and one-texture slots.
    GetIndex9Slot().Activate(level);
    KodrinBumpMaterial::Activate(level);
}

GeometryChunk* KodrinBumpGlossMaterial::CreateGeometryChunk(int vertices, int faces, int indices,
                                                            int faceNormals, int geometryType,
                                                            const ChunkHint& hint) {
    GeometryChunk* chunk = KodrinBumpIndex9Material::CreateGeometryChunk(
        vertices, faces, indices, faceNormals, geometryType, hint);
    // Every new gloss chunk starts with RustAge 0, which means full gloss.
    chunk->AddChunkProperty(kRustAge);
    chunk->SetChunkProperty(kRustAge, 0.0f);
    return chunk;
}

// Binds gloss on stage 3 and the normal map on stage 1 itself, then calls OneTextureMaterial
// directly rather than KodrinBumpMaterial::SetDisplayState.
void KodrinBumpGlossMaterial::SetDisplayState(Display& display) {
    display.BindTexture(kGlossStage, GetIndex9Slot().Get());
    display.BindTexture(kNormalMapStage, GetBumpSlot().Get());
    OneTextureMaterial::SetDisplayState(display);
}

void KodrinBumpGlossMaterial::RenderChunk(Display& display, Viewport* viewport,
                                          GeometryChunk* chunk, const LightList* lights,
                                          const Matrix4* model, int) {
    if (!viewport || !chunk) return;
    // Gloss amount 0.8 and RustAge 0.25 give 0.8 × (1 − 0.5) = 0.4. A RustAge of 0.5 or more gives
    // zero or less, and the passes are skipped.
    const float lerp = GetGlossAmount() * (1.0f - 2.0f * chunk->GetChunkProperty(kRustAge));
    // The material's ambient is white only while this chunk is drawn, so LightAmb takes the light
    // sum unscaled. It is restored at the end, on the skip path too.
    const Color savedAmbient = ambient;
    ambient = kWhite;
    SetDisplayState(display);
    // Even when the lighting passes are skipped, the textures are still bound and then cleared.
    if (lerp > kVisibleGloss) {
        const Matrix4 placement = model ? *model : Matrix4();
        const ChosenLights chosen = ChooseLights(display, lights);
        const DrawCall draw = [&](const VertexProgram* program) {
            chunk->RenderGeometry(display, viewport, program, true, 0);
        };
        // Specular in register 3 and kept without a light; spot pass blended (one, one).
        const PassSettings settings{kGlossSpecularRegister, false, 1, 1, &lerp};
        DrawParallelPass(display, *viewport, chosen, placement, settings, draw);
        DrawSpotPass(display, *viewport, chosen, placement, settings, draw);
    }
    ClearDisplayState(display);
    ambient = savedAmbient;
}

} // namespace Kiv
