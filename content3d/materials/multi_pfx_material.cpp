// The multi-PFX material.
#include "content3d/materials/multi_pfx_material.h"

#include <typeinfo>

#include "content3d/materials/ground_materials.h"
#include "engine/display.h"
#include "engine/material_manager.h"
#include "engine/render_kernel.h"

namespace Kiv {

namespace {

// Stage index for the second texture and its texture matrix; stage 0 stays with the one-texture
// base.
constexpr int kSecondStage = 1;

} // namespace

// Keeps a pointer to the plug-in's two-entry program array, not to the programs themselves, so
// SetDisplayState applies whatever pair the plug-in holds at draw time, even one renewed after
// this material was made.
KodrinMultiPFXMaterial::KodrinMultiPFXMaterial(MaterialManager* manager, RenderingCache* chunkCache,
                                               RenderingCache* maskCache,
                                               RenderingCache* blendCache,
                                               TextureStageProgram* const* stagePrograms)
    : OneTextureMaterial(manager, chunkCache, maskCache, blendCache),
      stagePrograms_(stagePrograms) {}

KodrinMultiPFXMaterial::~KodrinMultiPFXMaterial() = default;

Material* KodrinMultiPFXMaterial::Clone() const {
    // Makes a fresh instance by type name through the manager; if that name does not yield this
    // class, the cast gives null and no copy is returned.
    auto* copy = dynamic_cast<KodrinMultiPFXMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (!copy) return nullptr;
    // The base state is copied first, then the second texture slot, which this InitInstance call
    // does not cover.
    copy->InitInstance(*this);
    copy->second_.CopyFrom(second_);
    return copy;
}

bool KodrinMultiPFXMaterial::IsEqual(const Material& other) const {
    // The exact dynamic types must match, so a subclass instance never compares equal, even with
    // the same textures.
    if (typeid(*this) != typeid(other)) return false;
    const auto& same = static_cast<const KodrinMultiPFXMaterial&>(other);
    // The second textures are compared by pointer identity, and only then does the one-texture
    // comparison decide.
    return second_.Get() == same.second_.Get() && OneTextureEqual(same);
}

void KodrinMultiPFXMaterial::SetResourcePriority(int priority) {
    OneTextureMaterial::SetResourcePriority(priority);
    second_.SetResourcePriority(priority);
}

// Activates the base texture and the second slot at the same level.
void KodrinMultiPFXMaterial::Activate(int level) {
    OneTextureMaterial::Activate(level);
    second_.Activate(level);
}

GeometryChunk* KodrinMultiPFXMaterial::CreateGeometryChunk(int vertices, int faces, int indices,
                                                           int faceNormals, int geometryType,
                                                           const ChunkHint& hint) {
    // Packed position, colour and texture-coordinate vertices in a single stream, with face
    // normals held by the template alongside.
    auto* chunk = new GeometryChunkNmlTemplate<PackedVertexPCT, GeometryChunkSingleStream>(
        vertices, faces, indices, faceNormals, MakeGeometryChunkFlags(geometryType, hint), hint);
    // Only mode 1 hints mark the vertex data (and, below, the index data) dynamic; other modes
    // keep the defaults.
    if (hint.vertexBufferMode == 1) chunk->SetVertexDataDynamic(0, -2, true);
    chunk->SetVertexDataShared(0, 0, false);
    if (hint.indexBufferMode == 1) chunk->SetIndexDataDynamic();
    // The vertex type is built once, on the first chunk, and every later chunk of this material
    // shares it; the material owns it for its lifetime.
    if (!vertexType_) {
        vertexType_ = std::make_unique<VertexType>(kVertexTypeId, 1);
        vertexType_->CreateItems(0, 4);
        vertexType_->AddItem(0, kItemPosition);
        vertexType_->AddItem(0, kItemColor);
        vertexType_->AddItem(0, kItemTexCoord0);
        // The fourth item is texture-coordinate set 1, added with set 0 passed as an extra
        // argument.
        vertexType_->AddItem(0, kItemTexCoord0 + 1, kItemTexCoord0, "");
        // Without a manager or kernel the type is still built and attached, but no display
        // registers it.
        RenderKernel* kernel = GetManager() ? GetManager()->GetRenderKernel() : nullptr;
        if (kernel) kernel->GetDisplay()->RegisterVertexType(vertexType_.get());
    }
    chunk->SetVertexType(vertexType_.get(), 0);
    return chunk;
}

int KodrinMultiPFXMaterial::DuplicateTexture(int index) {
    // Index 12 goes to the second slot; every other index goes to the base.
    return index == kSecondIndex ? second_.Duplicate()
                                 : OneTextureMaterial::DuplicateTexture(index);
}

Texture* KodrinMultiPFXMaterial::GetTexture(int index) const {
    return index == kSecondIndex ? second_.Get() : OneTextureMaterial::GetTexture(index);
}

int KodrinMultiPFXMaterial::SetTexture(int index, Texture* texture, float amount) {
    if (index != kSecondIndex) return OneTextureMaterial::SetTexture(index, texture, amount);
    return second_.Set(*this, texture, amount);
}

int KodrinMultiPFXMaterial::SetTexture(int index, ResourceDatabase* database, const PString& name,
                                       float amount) {
    if (index != kSecondIndex) return OneTextureMaterial::SetTexture(index, database, name, amount);
    return second_.SetByName(*this, database, name, amount, false);
}

int KodrinMultiPFXMaterial::IsLoaded() const {
    // Reports not loaded while the second texture is not loaded; only after that does the base's
    // load state count.
    return second_.IsLoaded() ? OneTextureMaterial::IsLoaded() : kMaterialNotLoaded;
}

void KodrinMultiPFXMaterial::SetDisplayState(Display& display) {
    OneTextureMaterial::SetDisplayState(display);
    // Both programs must exist before either is applied; otherwise only the base's stage setup is
    // in effect.
    if (stagePrograms_ && stagePrograms_[0] && stagePrograms_[1]) {
        display.ApplyTextureStageProgram(stagePrograms_[0]);
        display.ApplyTextureStageProgram(stagePrograms_[1]);
    }
    // Stage 1's texture and matrix are set even when no programs were applied.
    display.BindTexture(kSecondStage, second_.Get());
    display.SetTextureMatrix(kSecondStage, secondTextureMatrix_);
}

void KodrinMultiPFXMaterial::ClearDisplayState(Display& display) {
    OneTextureMaterial::ClearDisplayState(display);
    // Resets stage 0 as well as stage 1, on top of the base's own clearing, and returns stage 1's
    // matrix to its default.
    display.ResetTextureStage(0);
    display.ResetTextureStage(kSecondStage);
    display.ResetTextureMatrix(kSecondStage);
}

void KodrinMultiPFXMaterial::RenderNumChunks(Display& display, Viewport* viewport,
                                             GeometryChunk** chunks, const LightList** lights,
                                             const Matrix4** models, int count) {
    // Draws every chunk in a single pass under the state this material sets for both stages.
    RenderNumChunksOnePass(*this, display, viewport, chunks, lights, models, count);
}

} // namespace Kiv
