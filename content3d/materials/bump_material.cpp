// KodrinBumpMaterial: the normal-map slot, its chunks and display states, and its two
// lighting passes.
#include <typeinfo>

#include "content3d/materials/bump_materials.h"
#include "engine/display.h"
#include "engine/material_manager.h"
#include "engine/texture.h"
#include "engine/texture_combiner.h"
#include "engine/vertex_program.h"

namespace Kiv {

namespace {

// The normal map sits on stage 1 for every bump material.
constexpr int kNormalMapStage = 1;
// Specular in register 2, zeroed without a light; spot pass blended (source alpha, one).
constexpr KodrinBumpMaterial::PassSettings kBumpPasses{kSpecularRegister, true, 4, 1, nullptr};

// Shared texture 0 of the manager's texture manager, one reference; or null.
Texture* SharedTextureZero(MaterialManager* manager) {
    if (!manager || !manager->GetTextureManager()) return nullptr;
    return manager->GetTextureManager()->GetSharedTextures().GetTexture(0);
}

// Broadcasts lerp to all four channels of register 2. A null lerp, as in the bump and env
// settings, leaves that register untouched.
void SetLerp(Display& display, TextureCombiner* combiner, const float* lerp) {
    if (combiner && lerp)
        combiner->SetConstant(display, kLerpRegister, {*lerp, *lerp, *lerp, *lerp});
}

template <typename T> void AddReference(T* object) {
    if (object) object->AddReference();
}

// Nulls the pointer, so a second ReleasePrograms on the same set does nothing.
template <typename T> void Release(T*& object) {
    if (object) object->ReleaseReference();
    object = nullptr;
}

} // namespace

// Adds one reference per non-null program; each destructor pairs this with ReleasePrograms.
void AddProgramReferences(const BumpPrograms& programs) {
    AddReference(programs.parallelVertex);
    AddReference(programs.parallelCombiner);
    AddReference(programs.spotVertex);
    AddReference(programs.spotCombiner);
}

void ReleasePrograms(BumpPrograms& programs) {
    Release(programs.parallelVertex);
    Release(programs.parallelCombiner);
    Release(programs.spotVertex);
    Release(programs.spotCombiner);
}

KodrinBumpMaterial::KodrinBumpMaterial(MaterialManager* manager, RenderingCache* chunkCache,
                                       RenderingCache* maskCache, RenderingCache* blendCache,
                                       const BumpPrograms& programs)
    : OneTextureMaterial(manager, chunkCache, maskCache, blendCache), programs_(programs) {
    // programs_ holds copies of the pointers, and they get their own references here.
    AddProgramReferences(programs_);
    // The bump slot starts with shared texture 0, or null without a texture manager. The lookup's
    // reference is given back once the slot is filled.
    Texture* shared = SharedTextureZero(manager);
    bump_.Fill(shared);
    if (shared) shared->ReleaseReference();
    SetCachedAlphaHint(0);
}

KodrinBumpMaterial::~KodrinBumpMaterial() {
    ReleasePrograms(programs_);
}

Material* KodrinBumpMaterial::Clone() const {
    // Built by type name; when the result is not a KodrinBumpMaterial, the cast fails and null is
    // returned.
    auto* copy = dynamic_cast<KodrinBumpMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (!copy) return nullptr;
    copy->InitInstance(*this);
    copy->CopyBumpTexture(*this);
    return copy;
}

bool KodrinBumpMaterial::IsEqual(const Material& other) const {
    if (typeid(*this) != typeid(other)) return false;
    const auto& same = static_cast<const KodrinBumpMaterial&>(other);
    return SameBumpTexture(same) && OneTextureEqual(same);
}

void KodrinBumpMaterial::Activate(int level) {
    // The bump slot is activated before the one-texture slot.
    bump_.Activate(level);
    OneTextureMaterial::Activate(level);
}

GeometryChunk* KodrinBumpMaterial::CreateBumpChunk(int vertices, int faces, int indices,
                                                   int faceNormals, int geometryType,
                                                   const ChunkHint& given) {
    ChunkHint hint = given;
    bool softwareSkinned = false;
    // Only standard hints are changed: software lighting is removed, and a skinned hint turns into
    // software skinning.
    if (hint.IsStandard()) {
        hint.flags &= ~ChunkHint::kSoftwareLighting;
        if (hint.flags & ChunkHint::kSkinned) {
            hint.flags |= ChunkHint::kSoftwareSkinning;
            softwareSkinned = true;
        }
    }
    // Vertices are always of the packed position, normal, texture and axis layout, in one stream.
    auto* chunk = new GeometryChunkTemplate<PackedVertexPNTA, GeometryChunkSingleStream>(
        vertices, faces, indices, faceNormals, MakeGeometryChunkFlags(geometryType, hint), hint);
    // Mode 1 is always dynamic, and mode 0 never is. Any other mode is dynamic only when software
    // skinned: mode 2 with skinning is dynamic, mode 2 without it is not.
    const bool dynamic =
        hint.vertexBufferMode == 1 || (hint.vertexBufferMode != 0 && softwareSkinned);
    if (dynamic) chunk->SetVertexDataDynamic(0, -2, true);
    // Software-skinned chunks share their vertex data with (0, 0, false); KodrinBumpIndex9Material
    // skips its own sharing for them.
    if (softwareSkinned) chunk->SetVertexDataShared(0, 0, false);
    if (hint.indexBufferMode == 1) chunk->SetIndexDataDynamic();
    return chunk;
}

GeometryChunk* KodrinBumpMaterial::CreateGeometryChunk(int vertices, int faces, int indices,
                                                       int faceNormals, int geometryType,
                                                       const ChunkHint& hint) {
    return CreateBumpChunk(vertices, faces, indices, faceNormals, geometryType, hint);
}

int KodrinBumpMaterial::DuplicateTexture(int index) {
    // Only kBumpIndex goes to the bump slot; every other index goes to OneTextureMaterial.
    return index == kBumpIndex ? bump_.Duplicate() : OneTextureMaterial::DuplicateTexture(index);
}

Texture* KodrinBumpMaterial::GetTexture(int index) const {
    return index == kBumpIndex ? bump_.Get() : OneTextureMaterial::GetTexture(index);
}

int KodrinBumpMaterial::SetTexture(int index, Texture* texture, float amount) {
    if (index != kBumpIndex) return OneTextureMaterial::SetTexture(index, texture, amount);
    return bump_.Set(*this, texture, amount);
}

int KodrinBumpMaterial::SetTexture(int index, ResourceDatabase* database, const PString& name,
                                   float amount) {
    if (index != kBumpIndex) return OneTextureMaterial::SetTexture(index, database, name, amount);
    return bump_.SetByName(*this, database, name, amount, true);
}

int KodrinBumpMaterial::IsLoaded() const {
    // Reports not loaded until the bump slot is loaded, and after that the one-texture state
    // decides.
    return bump_.IsLoaded() ? OneTextureMaterial::IsLoaded() : kMaterialNotLoaded;
}

void KodrinBumpMaterial::SetDisplayState(Display& display) {
    // The normal map is bound before the base states, and ClearDisplayState resets it the same
    // way.
    display.BindTexture(kNormalMapStage, bump_.Get());
    OneTextureMaterial::SetDisplayState(display);
}

void KodrinBumpMaterial::ClearDisplayState(Display& display) {
    display.ResetTextureStage(kNormalMapStage);
    OneTextureMaterial::ClearDisplayState(display);
}

// The order is lerp, constants, combiner bind, draw, then unbind, so the constants are in place
// before the combiner goes on. Without a combiner, the draw still runs with the vertex program
// alone.
void KodrinBumpMaterial::DrawParallelPass(Display& display, Viewport& viewport,
                                          const ChosenLights& lights, const Matrix4& model,
                                          const PassSettings& settings, const DrawCall& draw) {
    const BumpPass pass{programs_.parallelVertex, programs_.parallelCombiner,
                        settings.specularRegister};
    SetLerp(display, pass.combiner, settings.lerp);
    SetParallelPassConstants(display, viewport, *this, lights, model, pass, settings.zeroSpecular);
    if (pass.combiner) pass.combiner->Bind(display);
    draw(pass.vertexProgram);
    if (pass.combiner) pass.combiner->Unbind(display);
}

void KodrinBumpMaterial::DrawSpotPass(Display& display, Viewport& viewport,
                                      const ChosenLights& lights, const Matrix4& model,
                                      const PassSettings& settings, const DrawCall& draw) {
    // With no spot light there is no pass, and no blend or fog state changes.
    if (!lights.spot) return;
    // Blending with the given factors and fog off stay on until this object leaves scope, which is
    // after the unbind.
    const AdditivePassStates states(display, settings.spotSource, settings.spotDestination);
    const BumpPass pass{programs_.spotVertex, programs_.spotCombiner, settings.specularRegister};
    SetLerp(display, pass.combiner, settings.lerp);
    SetSpotPassConstants(display, viewport, *this, lights, model, pass);
    if (pass.combiner) pass.combiner->Bind(display);
    draw(pass.vertexProgram);
    if (pass.combiner) pass.combiner->Unbind(display);
}

// Shared by RenderChunk and RenderPrimitives; only the draw callback differs. A null viewport
// leaves every state as it was.
void KodrinBumpMaterial::Draw(Display& display, Viewport* viewport, const LightList* lights,
                              const Matrix4* model, const DrawCall& draw) {
    if (!viewport) return;
    const Matrix4 placement = model ? *model : Matrix4();
    const ChosenLights chosen = ChooseLights(display, lights);
    SetDisplayState(display);
    DrawParallelPass(display, *viewport, chosen, placement, kBumpPasses, draw);
    DrawSpotPass(display, *viewport, chosen, placement, kBumpPasses, draw);
    ClearDisplayState(display);
}

void KodrinBumpMaterial::RenderChunk(Display& display, Viewport* viewport, GeometryChunk* chunk,
                                     const LightList* lights, const Matrix4* model, int) {
    // A null chunk returns before any state is set.
    if (!chunk) return;
    Draw(display, viewport, lights, model, [&](const VertexProgram* program) {
        chunk->RenderGeometry(display, viewport, program, true, 0);
    });
}

void KodrinBumpMaterial::RenderPrimitives(Display& display, Viewport* viewport,
                                          GeometryChunk* chunk, const LightList* lights,
                                          const Matrix4* model, int indexCount,
                                          const uint16_t* indices, int primitiveCount,
                                          int primitiveType, int) {
    // A null chunk returns before any state is set; the index buffer and counts go straight to the
    // chunk.
    if (!chunk) return;
    Draw(display, viewport, lights, model, [&](const VertexProgram* program) {
        chunk->RenderPrimitives(display, viewport, program, indexCount, indices, primitiveCount,
                                primitiveType);
    });
}

// States are set once for the whole batch. All parallel passes are drawn first, then all spot
// passes, so each spot pass blends onto chunks that already have their base light. Lights are
// chosen twice per chunk, once in each sweep.
void KodrinBumpMaterial::RenderNumChunks(Display& display, Viewport* viewport,
                                         GeometryChunk** chunks, const LightList** lights,
                                         const Matrix4** models, int count) {
    if (!viewport || !chunks) return;
    // The generic lambda runs one pass over every chunk. Null chunks are skipped, and a missing
    // models array or entry gives the identity.
    auto each = [&](auto pass) {
        for (int i = 0; i < count; ++i) {
            if (!chunks[i]) continue;
            const Matrix4 placement = models && models[i] ? *models[i] : Matrix4();
            const ChosenLights chosen = ChooseLights(display, lights ? lights[i] : nullptr);
            pass(chosen, placement, [&](const VertexProgram* program) {
                chunks[i]->RenderGeometry(display, viewport, program, true, 0);
            });
        }
    };
    SetDisplayState(display);
    each([&](const ChosenLights& chosen, const Matrix4& placement, const DrawCall& draw) {
        DrawParallelPass(display, *viewport, chosen, placement, kBumpPasses, draw);
    });
    each([&](const ChosenLights& chosen, const Matrix4& placement, const DrawCall& draw) {
        DrawSpotPass(display, *viewport, chosen, placement, kBumpPasses, draw);
    });
    ClearDisplayState(display);
}

} // namespace Kiv
