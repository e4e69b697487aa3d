// Loading, completing and measuring the ".im" and ".pm" mesh resources.
#include "content3d/mesh/geometry_base_resource.h"

#include "content3d/mesh/progressive_mesh_definition.h"
#include "engine/material.h"
#include "engine/render_kernel.h"
#include "engine/texture.h"

namespace Kiv {

namespace {

// Texture indices a material's textures are looked for at.
constexpr int kTextureIndices = 16;

// The first of a material's textures that exists and is not yet loaded; null when none.
Texture* FirstUnloadedTexture(const Material& material) {
    // Each of the 16 indices is tried in turn; an index with no texture is skipped, so a material
    // whose only missing texture sits at index 15 is still found.
    for (int i = 0; i < kTextureIndices; ++i) {
        Texture* texture = material.GetTexture(i);
        if (texture && !texture->IsLoaded()) return texture;
    }
    return nullptr;
}

} // namespace

KodrinGeometryBaseResource::KodrinGeometryBaseResource(const PString& name,
                                                       ResourceDatabase* database, Form form)
    : Resource(name, database, form) {}

KodrinGeometryBaseResource::~KodrinGeometryBaseResource() {
    // The owned definition is released here, and after a failed load it is already null.
    definition_.reset();
    ClearFailedMaterialNames();
}

bool KodrinGeometryBaseResource::LoadDefinition(
    std::unique_ptr<KodrinIndexedMeshDefinition> definition, const char* name, bool openHere) {
    definition_ = std::move(definition);
    // When openHere is false, the definition's file is opened through this resource before
    // reading. A failed open drops the definition, so GetDefinition returns null exactly as after
    // a failed binary read.
    if (!openHere && definition_->OpenFile(*this, name) != RES_OK) {
        definition_.reset();
        return false;
    }
    Display* display = renderKernel_->GetDisplay();
    // The display's default vertex colour is what ReadGeometry writes into every colour stream
    // before any colour block from the file replaces it.
    const int result = definition_->LoadBinary(display, renderKernel_->GetMaterialManager(), this,
                                               name, display->GetDefaultVertexColor());
    if (result != RES_OK) definition_.reset();
    return result == RES_OK;
}

bool KodrinIndexedMeshResource::Load(const char* name) {
    // Refused material names from an earlier load are cleared, so the list only reflects this
    // load.
    ClearFailedMaterialNames();
    // Without a render kernel there is no display or material manager to load with, so nothing is
    // read and the definition is untouched.
    if (!GetRenderKernel()) return false;
    return LoadDefinition(std::make_unique<KodrinIndexedMeshDefinition>(loaderSettings_), name,
                          false);
}

bool KodrinProgressiveMeshResource::Load(const char* name) {
    ClearFailedMaterialNames();
    if (!GetRenderKernel()) return false;
    MeshLoaderSettings settings = loaderSettings_;
    // When the settings name no dynamic index mode, the progressive mesh uses 1. MakeChunkHint's
    // ValueOr(2) then yields 1 rather than the 2 an ".im" mesh gets.
    if (!settings.dynamicIndex.present) settings.dynamicIndex = {1, 1};
    return LoadDefinition(std::make_unique<KodrinProgressiveMeshDefinition>(settings), name, true);
}

bool KodrinGeometryBaseResource::LoadComplete() {
    if (definition_) {
        // Deferred textures are assigned before the chunks are prepared. Without a render kernel
        // the chunks are prepared with a null display.
        definition_->AssignDeferredTextures();
        definition_->PrepareChunks(renderKernel_ ? renderKernel_->GetDisplay() : nullptr);
    }
    return Resource::LoadComplete();
}

bool KodrinGeometryBaseResource::LoadAll() {
    // The engine's own loading comes first; a mesh without a definition counts as loaded once that
    // succeeds.
    if (!Resource::LoadAll()) return false;
    if (!definition_) return true;
    for (Material* material : definition_->GetMaterialArray()) {
        // Stops at the first material whose textures fail, leaving the textures of later materials
        // unloaded.
        if (!LoadMaterialTextures(*material)) return false;
    }
    return true;
}

bool KodrinGeometryBaseResource::LoadMaterialTextures(Material& material) {
    if (material.IsLoaded() == kMaterialOk) return true;
    for (int i = 0; i < kTextureIndices; ++i) {
        Texture* texture = material.GetTexture(i);
        // Only textures that exist and are not yet loaded get Load called; the first failure ends
        // the loop.
        if (texture && !texture->IsLoaded() && !texture->Load()) return false;
    }
    return true;
}

int KodrinGeometryBaseResource::MaterialLoadState(const Material& material) {
    const int state = material.IsLoaded();
    if (state == kMaterialOk) return kAllLoaded;
    // Any state other than complete or not loaded is taken as failure.
    if (state != kMaterialNotLoaded) return kAllFailed;
    const Texture* texture = FirstUnloadedTexture(material);
    // Only the first unloaded texture decides. If it has failed the material counts as failed,
    // otherwise as pending. A material still not loaded with no unloaded texture also counts as
    // pending.
    return texture && texture->HasFailed() ? kAllFailed : kAllPending;
}

int KodrinGeometryBaseResource::IsAllLoaded() const {
    const int engine = Resource::IsAllLoaded();
    // The engine's state wins unless it is fully loaded.
    if (engine != kAllLoaded || !definition_) return engine;
    for (const Material* material : definition_->GetMaterialArray()) {
        const int state = MaterialLoadState(*material);
        // The first material that is not loaded decides the result, so a pending material ahead of
        // a failed one reports pending.
        if (state != kAllLoaded) return state;
    }
    return kAllLoaded;
}

size_t KodrinGeometryBaseResource::CalculateDataSize() const {
    return definition_ ? definition_->CalculateDataSize() : 0;
}

} // namespace Kiv
