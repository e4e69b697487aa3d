// The gloss-rust, one-texture-no-alpha and no-fog plug-ins.
#include "content3d/materials/one_texture_kind_plugins.h"

#include "content3d/materials/gloss_rust_material.h"
#include "content3d/materials/ground_materials.h"
#include "content3d/materials/no_fog_material.h"
#include "content3d/materials/stage_program_settings.h"
#include "engine/display.h"
#include "engine/render_kernel.h"

namespace Kiv {

namespace {

// Capability id that HasCapability is asked about.
constexpr int kCapabilityReflection = 1;

} // namespace

KodrinGlossRustMaterialPlugin::~KodrinGlossRustMaterialPlugin() {
    DestroyStagePrograms();
}

void KodrinGlossRustMaterialPlugin::DestroyStagePrograms() {
    // Destroys only the filled slots, then zeroes the count, so the next CreateStagePrograms
    // builds the full set again.
    for (int i = 0; i < stageProgramCount_; ++i) {
        Display::DestroyTextureStageProgram(stagePrograms_[i]);
        stagePrograms_[i] = nullptr;
    }
    stageProgramCount_ = 0;
}

bool KodrinGlossRustMaterialPlugin::IsSupported(Display* display, PString& replacement) {
    // A null display or a missing capability falls back to the plain one-texture type.
    if (display && display->HasCapability(kCapabilityReflection)) return true;
    replacement = PString(OneTextureMaterial::UNDECORATED_TYPE);
    return false;
}

bool KodrinGlossRustMaterialPlugin::CreateStagePrograms(RenderKernel* kernel) {
    // The base resources are requested before the kernel is checked, so even a call without a
    // kernel reaches them.
    CreatePluginResources(kernel);
    if (!kernel || !kernel->GetDisplay()) return false;
    // A full count means a complete set from an earlier call, which is reused as is.
    if (stageProgramCount_ == kPrograms) return true;
    for (const StageProgramRecipe& recipe : kGlossRustStages) {
        TextureStageProgram* program = MakeStageProgram(*kernel->GetDisplay(), recipe);
        // Any failure tears down the programs made so far, so a partial set never stays after a
        // call.
        if (!program) {
            DestroyStagePrograms();
            return false;
        }
        // The count doubles as the index of the next free slot and advances with each program
        // stored.
        stagePrograms_[stageProgramCount_++] = program;
    }
    return true;
}

Material* KodrinGlossRustMaterialPlugin::CreateMaterial(MaterialManager* manager,
                                                        RenderKernel* kernel) {
    // No material is made without the full set of programs.
    if (!CreateStagePrograms(kernel)) return nullptr;
    // The material gets the chunk and blend caches only, with no mask cache.
    auto* material = new KodrinGlossRustMaterial(manager, GetChunkCache(), GetBlendCache(),
                                                 stageProgramCount_, stagePrograms_);
    material->Assign(this);
    return material;
}

KodrinOneTexNoAlphaMaterialPlugin::~KodrinOneTexNoAlphaMaterialPlugin() {
    Display::DestroyTextureStageProgram(stageProgram_);
}

void KodrinOneTexNoAlphaMaterialPlugin::CreateStagePrograms(RenderKernel* kernel) {
    CreatePluginResources(kernel);
    // Made once; if making it fails, the slot stays null and a later call tries again.
    if (kernel && !stageProgram_)
        stageProgram_ = MakeStageProgram(*kernel->GetDisplay(), kNoAlphaStage);
}

Material* KodrinOneTexNoAlphaMaterialPlugin::CreateMaterial(MaterialManager* manager,
                                                            RenderKernel* kernel) {
    CreateStagePrograms(kernel);
    // The program may be null here if no kernel was ever given or if making it failed.
    auto* material =
        new KodrinOneTexNoAlphaMaterial(manager, GetChunkCache(), GetBlendCache(), stageProgram_);
    material->Assign(this);
    return material;
}

Material* KodrinNoFogMaterialPlugin::CreateMaterial(MaterialManager* manager,
                                                    RenderKernel* kernel) {
    CreatePluginResources(kernel);
    auto* material =
        new KodrinNoFogMaterial(manager, GetChunkCache(), GetMaskCache(), GetBlendCache());
    // Shares the base plug-in's program instead of owning one, so this plug-in destroys none.
    material->SetStageProgram(GetBaseStageProgram());
    material->Assign(this);
    return material;
}

} // namespace Kiv
