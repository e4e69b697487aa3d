// The validation scene and the registration of its shared render objects.
#include "content3d/materials/validation_scene.h"

#include <string>

#include "content3d/materials/kodrin_alpha_blend_cache.h"
#include "engine/material.h"
#include "engine/render_kernel.h"
#include "foundation/console/log_message.h"

Kiv::RenderKernel* currentRenderKernel = nullptr;

// Position in this list matters: kNoTex, kOneTex, kGloss and kReflect (9, 10, 12, 13) index into
// it, e.g. position 12 is "m.gloss", and RequestDummies fills dummyMaterials in the same order.
const char* const kDummyMaterialTypes[BumpVertexTypeRegistration::kDummyCount] = {
    "m.tbumptex",        "m.tbumpcoltex",    "m.tbumpglosscol", "m.tbumpenv",   "m.tgroundonetex",
    "m.tgroundonetexvs", "m.tonetexnoalpha", "m.tbumpgloss",    "m.tglossrust", "m.notex",
    "m.onetex",          "m.nofogtex",       "m.gloss",         "m.reflect",
};

namespace {

constexpr float kLightRange = 100000.0f;
constexpr uint32_t kLightParticleFlag = 1u << 1;
constexpr float kFogDensity = 1e-18f;
constexpr int kFogMode = 3;
// Each request name is this prefix followed by the type, e.g. "KodrinDummyLoad.m.notex".
constexpr const char* kDummyOwner = "KodrinDummyLoad.";
// Failing one of the first nine dummies skips it; from the tenth on it ends the registration.
constexpr int kSkippableDummies = 9;
// Dummies by load position.
constexpr int kNoTex = 9;
constexpr int kOneTex = 10;
constexpr int kGloss = 12;
constexpr int kReflect = 13;
// One chunk per entry, in this order; four entries, matching kChunkCount, so dummyChunks cannot
// overrun.
constexpr int kChunkMaterials[] = {kNoTex, kOneTex, kGloss, kReflect};
// The texture index on which the gloss and reflect dummies receive the shared texture.
constexpr int kReflectionIndex = 9;

BumpVertexTypeRegistration& Registration() {
    // Function-local static, so the registration state persists between Register and Release
    // calls.
    static BumpVertexTypeRegistration registration;
    return registration;
}

void AddCache(Kiv::RenderKernel& kernel, Kiv::RenderingCache*& slot, Kiv::RenderingCache* cache) {
    // The cache is kept in the registration as well as being handed to the manager, so
    // ReleaseKodrinBumpVertexType can release it later.
    slot = cache;
    kernel.GetRenderingCacheManager().AddCache(cache);
}

// False when a dummy of the last five failed.
bool RequestDummies(Kiv::RenderKernel& kernel, BumpVertexTypeRegistration& registration) {
    for (int i = 0; i < BumpVertexTypeRegistration::kDummyCount; ++i) {
        const std::string name = std::string(kDummyOwner) + kDummyMaterialTypes[i];
        Kiv::Material*& material = registration.dummyMaterials[i];
        // RequestMaterial writes straight into the registration's slot; a null slot after the call
        // means the load failed.
        kernel.GetMaterialManager()->RequestMaterial(Kiv::PString(name.c_str()), &material);
        if (material) continue;
        LogMessage("DataManager::RegisterKodrinBumpVertexType> Unable to load '%s'",
                   kDummyMaterialTypes[i]);
        // Positions 9..13 (notex, onetex, nofogtex, gloss, reflect) are the ones MakeDummyChunks
        // uses, so a failure there stops at once and leaves the later slots null; failures at 0..8
        // are only logged.
        if (i >= kSkippableDummies) return false;
    }
    return true;
}

Kiv::StandardChunkHint DummyChunkHint() {
    Kiv::StandardChunkHint hint;
    // Skinned chunks with up to four weights per vertex, 24 matrices per chunk and one
    // texture-coordinate set.
    hint.flags = Kiv::ChunkHint::kSkinned;
    hint.weightsPerVertex = 4;
    hint.matricesPerChunk = 24;
    hint.texCoordSets = 1;
    return hint;
}

void MakeDummyChunks(Kiv::RenderKernel& kernel, BumpVertexTypeRegistration& registration) {
    Kiv::Texture* shared = kernel.GetTextureManager()->GetSharedTextures().GetTexture(0);
    // Without shared texture 0 no chunk is made, so dummyChunkCount stays 0.
    if (!shared) {
        LogMessage("DataManager::RegisterKodrinBumpVertexType> SharedTextureCollection failed");
        return;
    }
    // Only reached after RequestDummies returned true, so every position from 9 on is loaded here.
    registration.dummyMaterials[kGloss]->SetTexture(kReflectionIndex, shared, 1.0f);
    registration.dummyMaterials[kReflect]->SetTexture(kReflectionIndex, shared, 1.0f);
    const Kiv::StandardChunkHint hint = DummyChunkHint();
    for (int which : kChunkMaterials) {
        // The count grows with each stored entry, so release walks only filled entries; a stored
        // entry may still be null, which release checks.
        registration.dummyChunks[registration.dummyChunkCount++] =
            registration.dummyMaterials[which]->CreateGeometryChunk(3, 1, 3, 0, 0, hint);
    }
    // Released only after both SetTexture calls have used it.
    shared->ReleaseReference();
}

} // namespace

ValidationScene::~ValidationScene() {
    // The root was added to the scene graph only under this same condition, so removal mirrors it.
    if (root_ && renderKernel_ && renderKernel_->GetSceneGraph()) {
        renderKernel_->GetSceneGraph()->RemoveScene(root_);
    }
    // The global is cleared only while it still names this scene's kernel, so another scene's
    // later Init is not undone.
    if (root_ && currentRenderKernel == renderKernel_) currentRenderKernel = nullptr;
    delete light_;
    delete root_;
}

bool ValidationScene::Init(const SceneStartupRecord& record) {
    os_ = record.os;
    resourceSystem_ = record.resourceSystem;
    renderKernel_ = record.renderKernel;
    // The root is made even without a kernel; the destructor's root_ checks tell whether Init ran.
    root_ = new Kiv::Particle;
    if (renderKernel_ && renderKernel_->GetSceneGraph()) {
        renderKernel_->GetSceneGraph()->AddScene(root_);
    }
    camera_ = record.camera;
    // Without a camera there is no light and no fog.
    if (camera_) {
        camera_->SetSceneRoot(root_);
        light_ = new Kiv::ParallelLight({0, 0, 0}, camera_->GetOrientation(), kLightRange,
                                        {0, 0, 0, 1}, Kiv::kLightParallel);
        light_->SetFlags(light_->GetFlags() | kLightParticleFlag);
        light_->ambient = {0.1f, 0.1f, 0.1f, 1};
        light_->diffuse = {0.7f, 0.7f, 0.7f, 1};
        light_->specular = {0.6f, 0.6f, 0.6f, 1};
        if (renderKernel_) {
            // Fog is set only when there is both a camera and a kernel.
            renderKernel_->GetDisplay()->SetFogDensity(kFogDensity);
            renderKernel_->GetDisplay()->SetFogMode(kFogMode);
        }
        root_->AddChild(light_);
    }
    third_ = record.third;
    // Set even when renderKernel_ is null, which clears the global.
    currentRenderKernel = renderKernel_;
    return true;
}

void RegisterKodrinBumpVertexType(Kiv::RenderKernel* kernel) {
    BumpVertexTypeRegistration& registration = Registration();
    // A repeat call while registered does nothing; a null kernel leaves the registration
    // unregistered.
    if (registration.registered || !kernel) return;
    AddCache(*kernel, registration.caches[0], new Kiv::KodrinAlphaBlendCache);
    AddCache(*kernel, registration.caches[1], new Kiv::AlphaBlendCacheUnsorted);
    AddCache(*kernel, registration.caches[2], new Kiv::UnsortedAlphaBlendCache);
    registration.dummyChunkCount = 0;
    // Marked registered before the dummies load, so a partial load is still cleaned up by release
    // and blocks a second attempt until then.
    registration.registered = true;
    // A failure among the last five dummies skips chunk creation; the caches and the loaded
    // materials stay registered.
    if (!RequestDummies(*kernel, registration)) return;
    MakeDummyChunks(*kernel, registration);
}

void ReleaseKodrinBumpVertexType() {
    BumpVertexTypeRegistration& registration = Registration();
    if (!registration.registered) return;
    // Cleared first, so a later RegisterKodrinBumpVertexType can start again.
    registration.registered = false;
    // Only the first dummyChunkCount entries can hold chunks.
    for (int i = 0; i < registration.dummyChunkCount; ++i) {
        if (registration.dummyChunks[i]) registration.dummyChunks[i]->ReleaseReference();
        registration.dummyChunks[i] = nullptr;
    }
    registration.dummyChunkCount = 0;
    for (Kiv::Material*& material : registration.dummyMaterials) {
        if (material) material->ReleaseReference();
        material = nullptr;
    }
    for (Kiv::RenderingCache*& cache : registration.caches) {
        if (cache) cache->ReleaseReference();
        cache = nullptr;
    }
}

const BumpVertexTypeRegistration& GetBumpVertexTypeRegistration() {
    return Registration();
}
