// The multi-PFX plug-in.
#include "content3d/materials/multi_pfx_material_plugin.h"

#include "content3d/materials/multi_pfx_material.h"
#include "content3d/materials/stage_program_settings.h"
#include "engine/display.h"
#include "engine/render_kernel.h"

namespace Kiv {

namespace {

// Drops one reference and nulls the field, so a cache that was never filled, or one already
// released, is skipped.
void ReleaseCache(RenderingCache*& cache) {
    if (cache) cache->ReleaseReference();
    cache = nullptr;
}

} // namespace

KodrinMultiPFXMaterialPlugin::~KodrinMultiPFXMaterialPlugin() {
    ReleaseCache(chunkCache_);
    ReleaseCache(maskCache_);
    ReleaseCache(blendCache_);
    // Each of the two program slots is destroyed and then nulled.
    for (TextureStageProgram*& program : stagePrograms_) {
        Display::DestroyTextureStageProgram(program);
        program = nullptr;
    }
}

bool KodrinMultiPFXMaterialPlugin::IsSupported(Display* display, PString& replacement) {
    // Needs at least two texture stages; a null display counts as unsupported, and the plain
    // one-texture type is offered in its place.
    if (display && display->GetNumTextureStages() >= kNeededStages) return true;
    replacement = PString(OneTextureMaterial::UNDECORATED_TYPE);
    return false;
}

bool KodrinMultiPFXMaterialPlugin::RenewStagePrograms(Display& display) {
    // Both new programs are made before the old pair is touched, so a failure at either step
    // leaves the current pair in place.
    TextureStageProgram* first = MakeStageProgram(display, kMultiPFXStages[0]);
    if (!first) return false;
    TextureStageProgram* second = MakeStageProgram(display, kMultiPFXStages[1]);
    if (!second) {
        // Frees the first program so that no half pair is kept.
        Display::DestroyTextureStageProgram(first);
        return false;
    }
    Display::DestroyTextureStageProgram(stagePrograms_[0]);
    Display::DestroyTextureStageProgram(stagePrograms_[1]);
    // Swapped in place; materials reading through this array use the new pair at their next
    // SetDisplayState.
    stagePrograms_[0] = first;
    stagePrograms_[1] = second;
    return true;
}

Material* KodrinMultiPFXMaterialPlugin::CreateMaterial(MaterialManager* manager,
                                                       RenderKernel* kernel) {
    // The three caches are found or added on the kernel, which fills the fields on first use.
    if (kernel) {
        FindOrAddCache<MaterialChunkCache>(kernel, MaterialChunkCache::MaterialChunkCacheID,
                                           chunkCache_);
        FindOrAddCache<AlphaMaskCache>(kernel, AlphaMaskCache::AlphaMaskCacheID, maskCache_);
        FindOrAddCache<AlphaBlendCache>(kernel, AlphaBlendCache::AlphaBlendCacheID, blendCache_);
        // A failed renewal stops creation. Without a kernel, the material gets whatever caches and
        // programs earlier calls left, possibly null.
        if (!RenewStagePrograms(*kernel->GetDisplay())) return nullptr;
    }
    auto* material =
        new KodrinMultiPFXMaterial(manager, chunkCache_, maskCache_, blendCache_, stagePrograms_);
    material->Assign(this);
    return material;
}

} // namespace Kiv
