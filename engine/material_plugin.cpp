// Material plug-ins: lookup, caches shared through the render kernel, the one-texture
// plug-in.
#include "engine/material_plugin.h"

#include "engine/display.h"
#include "engine/material.h"
#include "engine/render_kernel.h"
#include "engine/texture_stage_program.h"

namespace Kiv {

namespace {

// The engine's one-texture stage: texture times diffuse, alpha from the texture.
const TextureArgs kBaseColorArgs(0, 2, 0, 1, {{{0, 0, 0}, {0, 0, 2}, {0, 3, 3}, {0, 3, 3}}});
const TextureArgs kBaseAlphaArgs(0, 1, 1, 0, {{{0, 1, 0}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}}});

// Nulling the slot after the release makes a second call on it do nothing.
void ReleaseCache(RenderingCache*& cache) {
    if (cache) cache->ReleaseReference();
    cache = nullptr;
}

} // namespace

// A plug-in of another kind registered under this name gives null, and the reference the lookup
// returned for it is dropped here.
MaterialPlugin* MaterialPlugin::Find(const PString& name) {
    PluginBase* plugin = LookupPluginType(kMaterialFamilyUId, name);
    auto* material = dynamic_cast<MaterialPlugin*>(plugin);
    if (!material && plugin) plugin->ReleaseReference();
    return material;
}

// A filled slot is kept as it is, so each slot is looked up or made at most once; a cache of that
// id already in the kernel is preferred to a new one, so plug-ins on one kernel share it.
void FindOrAddCache(RenderKernel* kernel, const char* id, RenderingCache* (*make)(),
                    RenderingCache*& slot) {
    if (slot || !kernel) return;
    slot = kernel->GetRenderingCacheManager().FindCache(id);
    if (slot) return;
    slot = make();
    kernel->GetRenderingCacheManager().AddCache(slot);
}

// Releases this plug-in's references to the three caches and destroys the stage program it made.
OneTextureMaterialPlugin::~OneTextureMaterialPlugin() {
    ReleaseCache(chunkCache_);
    ReleaseCache(maskCache_);
    ReleaseCache(blendCache_);
    Display::DestroyTextureStageProgram(stageProgram_);
}

void OneTextureMaterialPlugin::CreatePluginResources(RenderKernel* kernel) {
    if (!kernel) return;
    FindOrAddCache<MaterialChunkCache>(kernel, MaterialChunkCache::MaterialChunkCacheID,
                                       chunkCache_);
    FindOrAddCache<AlphaMaskCache>(kernel, AlphaMaskCache::AlphaMaskCacheID, maskCache_);
    FindOrAddCache<AlphaBlendCache>(kernel, AlphaBlendCache::AlphaBlendCacheID, blendCache_);
    if (!stageProgram_) {
        stageProgram_ =
            kernel->GetDisplay()->CreateTextureStageProgram(0, kBaseColorArgs, kBaseAlphaArgs);
    }
}

// The first call with a kernel makes the resources and later calls reuse them; each material
// receives the plug-in's caches and stage program and is given this plug-in through Assign.
Material* OneTextureMaterialPlugin::CreateMaterial(MaterialManager* manager, RenderKernel* kernel) {
    CreatePluginResources(kernel);
    auto* material = new OneTextureMaterial(manager, chunkCache_, maskCache_, blendCache_);
    material->SetStageProgram(stageProgram_);
    material->Assign(this);
    return material;
}

} // namespace Kiv
