// The bump family's plug-ins: support, caches, programs and the materials they make.
#include "content3d/materials/bump_material_plugins.h"

#include "content3d/materials/bump_program_texts.h"
#include "engine/display.h"
#include "engine/render_kernel.h"
#include "engine/texture_combiner.h"
#include "engine/vertex_program.h"

namespace Kiv {

namespace {

// Capability numbers passed to Display::HasCapability; IsSupported requires both of them.
constexpr int kCapabilityPixelPrograms = 21;
constexpr int kCapabilityVertexPrograms = 17;

// Program names per plug-in, in BumpProgramNames order: parallel vertex, spot vertex, parallel
// pixel, spot pixel. The vertex names are entries of the program list in KodrinBumpMaterial_Vtx,
// and the pixel names are texts registered from the matching kXxxTexts array.
constexpr BumpProgramNames kBumpNames{"KodrinBump_ParallelLight", "KodrinBump_SpotLight",
                                      "KodrinBumpMat_ParallelLight", "KodrinBumpMat_ParallelLight"};
constexpr BumpProgramNames kGlossNames{"KodrinBumpGloss_ParallelLight", "KodrinBumpGloss_SpotLight",
                                       "KodrinBumpGlossMat_ParallelLight",
                                       "KodrinBumpGlossMat_SpotLight"};
// The rust set reuses the plain bump vertex programs and is used only by the gloss plug-in, which
// passes its address as rustNames_.
constexpr BumpProgramNames kRustNames{"KodrinBump_ParallelLight", "KodrinBump_SpotLight",
                                      "KodrinBumpRustMat_ParallelLight",
                                      "KodrinBumpRustMat_ParallelLight"};
constexpr BumpProgramNames kEnvNames{"KodrinBumpEnv_ParallelLight", "KodrinBumpEnv_SpotLight",
                                     "KodrinBumpEnvMat_ParallelLight",
                                     "KodrinBumpEnvMat_SpotLight"};

// Null-terminated lists of the pixel texts that CreatePrograms registers; its loop stops at the
// null entry, so that entry must stay last. The gloss list also carries the rust text, because the
// gloss plug-in requests the rust programs too.
constexpr const char* kBumpTexts[] = {"KodrinBumpMat_ParallelLight", nullptr};
constexpr const char* kGlossTexts[] = {"KodrinBumpGlossMat_ParallelLight",
                                       "KodrinBumpGlossMat_SpotLight",
                                       "KodrinBumpRustMat_ParallelLight", nullptr};
constexpr const char* kEnvTexts[] = {"KodrinBumpEnvMat_ParallelLight", "KodrinBumpEnvMat_SpotLight",
                                     nullptr};

// True only when all four program pointers of a set are non-null; CreatePrograms uses this to tell
// that an earlier attempt already succeeded.
bool Complete(const BumpPrograms& programs) {
    return programs.parallelVertex && programs.spotVertex && programs.parallelCombiner &&
           programs.spotCombiner;
}

// Drops the reference and nulls the pointer, so a second call on the same pointer does nothing.
void ReleaseCache(RenderingCache*& cache) {
    if (cache) cache->ReleaseReference();
    cache = nullptr;
}

} // namespace

// The name arrays and strings are kept as raw pointers, so they must outlive the plug-in; the
// subclasses pass the file-scope constants above.
KodrinBumpFamilyPlugin::KodrinBumpFamilyPlugin(const char* name, const UId& typeUId,
                                               const char* replacement,
                                               const BumpProgramNames& names,
                                               const BumpProgramNames* rust,
                                               const char* const* pixelTexts)
    : MaterialPlugin(PString(name), typeUId), replacement_(replacement), names_(names),
      rustNames_(rust), pixelTexts_(pixelTexts) {}

// Releases the three cache references taken in CreateMaterial and both program sets, the rust set
// included for plug-ins without rust names.
KodrinBumpFamilyPlugin::~KodrinBumpFamilyPlugin() {
    ReleaseCache(blendCache_);
    ReleaseCache(chunkCache_);
    ReleaseCache(maskCache_);
    ReleaseAllPrograms();
}

// A null display or a missing capability writes the replacement type name (for example
// "tglossrust" for the gloss plug-in) into the out parameter and returns false; on success the out
// parameter is left untouched.
bool KodrinBumpFamilyPlugin::IsSupported(Display* display, PString& replacement) {
    if (display && display->HasCapability(kCapabilityPixelPrograms) &&
        display->HasCapability(kCapabilityVertexPrograms)) {
        return true;
    }
    replacement = PString(replacement_);
    return false;
}

// The caches are found or added on every call, before the programs. A program failure releases
// every program so that the next call starts over, but the caches taken so far are kept.
Material* KodrinBumpFamilyPlugin::CreateMaterial(MaterialManager* manager, RenderKernel* kernel) {
    if (!kernel) return nullptr;
    FindOrAddCache<AlphaBlendCache>(kernel, AlphaBlendCache::AlphaBlendCacheID, blendCache_);
    FindOrAddCache<AlphaMaskCache>(kernel, AlphaMaskCache::AlphaMaskCacheID, maskCache_);
    FindOrAddCache<MaterialChunkCache>(kernel, MaterialChunkCache::MaterialChunkCacheID,
                                       chunkCache_);
    if (!CreatePrograms(kernel)) {
        ReleaseAllPrograms();
        return nullptr;
    }
    // The material receives the plug-in's current program sets and is tied to this plug-in by
    // Assign.
    Material* material = MakeMaterial(manager);
    material->Assign(this);
    return material;
}

bool KodrinBumpFamilyPlugin::CreatePrograms(RenderKernel* kernel) {
    // Returns early once the main set is complete, and the rust set too when this plug-in has one.
    // Texts are therefore registered and programs requested only until one attempt succeeds.
    if (Complete(programs_) && (!rustNames_ || Complete(rustPrograms_))) return true;
    Display* display = kernel->GetDisplay();
    if (!display) return false;
    // Registration runs on every incomplete attempt, ahead of the manager check below.
    VertexProgramManager::RegisterBuiltInPrograms(PString(kBumpVertexFileName),
                                                  BumpVertexProgramText());
    // For the gloss plug-in this registers three texts, the two gloss ones and the rust one, and
    // then stops at the null entry.
    for (const char* const* text = pixelTexts_; *text; ++text) {
        TextureCombinerManager::RegisterBuiltInPrograms(PString(*text),
                                                        BumpPixelProgramText(*text).c_str());
    }
    if (!display->GetVertexProgramManager() || !display->GetTextureCombinerManager()) return false;
    // The main set is requested first; if it fails the rust set is not tried, and CreateMaterial
    // releases whatever either set obtained.
    if (!RequestPrograms(*display, names_, programs_)) return false;
    return !rustNames_ || RequestPrograms(*display, *rustNames_, rustPrograms_);
}

// Requests the programs in the order parallel vertex, spot vertex, parallel combiner, spot
// combiner, writing into out's pointer fields. A zero return means success, and && stops at the
// first failure, leaving the later pointers as they were. Vertex programs come from the
// KodrinBumpMaterial_Vtx file at priority 99.
bool KodrinBumpFamilyPlugin::RequestPrograms(Display& display, const BumpProgramNames& names,
                                             BumpPrograms& out) {
    // These dereferences rely on CreatePrograms having checked that both managers are non-null.
    VertexProgramManager& vertex = *display.GetVertexProgramManager();
    TextureCombinerManager& pixel = *display.GetTextureCombinerManager();
    const PString file(kBumpVertexFileName);
    return vertex.RequestProgram(&display, &out.parallelVertex, kVertexProgramPriority, 0,
                                 PString(names.parallelVertex), file, 0, 0) == 0 &&
           vertex.RequestProgram(&display, &out.spotVertex, kVertexProgramPriority, 0,
                                 PString(names.spotVertex), file, 0, 0) == 0 &&
           pixel.RequestProgram(&display, &out.parallelCombiner, PString(names.parallelPixel), 0) ==
               0 &&
           pixel.RequestProgram(&display, &out.spotCombiner, PString(names.spotPixel), 0) == 0;
}

void KodrinBumpFamilyPlugin::ReleaseAllPrograms() {
    ReleasePrograms(programs_);
    ReleasePrograms(rustPrograms_);
}

// Falls back to OneTextureMaterial's undecorated type and has no rust set.
KodrinBumpMaterialPlugin::KodrinBumpMaterialPlugin()
    : KodrinBumpFamilyPlugin(kName, kTypeUId, OneTextureMaterial::UNDECORATED_TYPE, kBumpNames,
                             nullptr, kBumpTexts) {}

Material* KodrinBumpMaterialPlugin::MakeMaterial(MaterialManager* manager) {
    return new KodrinBumpMaterial(manager, GetChunkCache(), GetMaskCache(), GetBlendCache(),
                                  GetPrograms());
}

// Only the gloss plug-in passes rust names, so only its materials receive a second program set.
KodrinBumpGlossMaterialPlugin::KodrinBumpGlossMaterialPlugin()
    : KodrinBumpFamilyPlugin(kName, kTypeUId, "tglossrust", kGlossNames, &kRustNames, kGlossTexts) {
}

// Besides the caches and main programs, the gloss material also gets the rust set.
Material* KodrinBumpGlossMaterialPlugin::MakeMaterial(MaterialManager* manager) {
    return new KodrinBumpGlossMaterial(manager, GetChunkCache(), GetMaskCache(), GetBlendCache(),
                                       GetPrograms(), GetRustPrograms());
}

// Falls back to "tonetexnoalpha" and has no rust set.
KodrinBumpEnvMaterialPlugin::KodrinBumpEnvMaterialPlugin()
    : KodrinBumpFamilyPlugin(kName, kTypeUId, "tonetexnoalpha", kEnvNames, nullptr, kEnvTexts) {}

Material* KodrinBumpEnvMaterialPlugin::MakeMaterial(MaterialManager* manager) {
    return new KodrinBumpEnvMaterial(manager, GetChunkCache(), GetMaskCache(), GetBlendCache(),
                                     GetPrograms());
}

} // namespace Kiv
