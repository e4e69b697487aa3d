// The mesh-check engine over content3d's mesh resources (content3d_mesh_engine.h).
#include "validation/darodi/content3d_mesh_engine.h"

#include "content3d/materials/validation_scene.h"
#include "content3d/mesh/indexed_mesh_instance.h"
#include "content3d/mesh/lod_mesh_data.h"
#include "content3d/mesh/lod_mesh_resource.h"
#include "content3d/resource_database.h"
#include "engine/render_kernel.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "validation/darodi/content3d_mesh_instance.h"
#include "validation/darodi/data_manager.h"

namespace DAROdi {
namespace {

// Lock's results: kLocked when the resource locks, kLockFailed otherwise.
constexpr int32_t kLocked = 0;
constexpr int32_t kLockFailed = 1;

// The progressive type is tested before the geometry base type, so a resource that is both reports
// kProgressive.
MeshResourceKind KindOf(Kiv::Resource& resource) {
    if (dynamic_cast<Kiv::KodrinProgressiveMeshResource*>(&resource))
        return MeshResourceKind::kProgressive;
    if (dynamic_cast<Kiv::KodrinGeometryBaseResource*>(&resource))
        return MeshResourceKind::kGeometry;
    return MeshResourceKind::kOther;
}

// One reference on a resource of the location database, given back when deleted.
class Content3DMeshResource : public MeshCheckResource {
  public:
    // Takes no reference of its own. The destructor's Release gives back the one that came with
    // the resource from the database.
    explicit Content3DMeshResource(Kiv::Resource& resource) : resource_(resource) {}
    ~Content3DMeshResource() override { resource_.Release(); }
    // Not copyable, so Release runs once per wrapper.
    Content3DMeshResource(const Content3DMeshResource&) = delete;
    Content3DMeshResource& operator=(const Content3DMeshResource&) = delete;

    MeshResourceKind GetKind() const override { return KindOf(resource_); }

    // A mesh loads for the scene's kernel with the loader settings all off.
    int32_t Lock() override {
        auto* mesh = dynamic_cast<Kiv::KodrinGeometryBaseResource*>(&resource_);
        if (mesh) {
            // The kernel and the reset loader settings must be in place before Lock, which loads
            // with them. Resources that are not meshes just lock.
            mesh->SetRenderKernel(currentRenderKernel);
            mesh->GetLoaderSettings() = Kiv::MeshLoaderSettings{};
        }
        return resource_.Lock() ? kLocked : kLockFailed;
    }
    void Unlock() override { resource_.Unlock(); }

    // The engine's instance (a LOD one when lod), below the mesh object being loaded.
    std::unique_ptr<MeshCheckInstance> CreateInstance(bool lod) override {
        auto* mesh = dynamic_cast<Kiv::KodrinGeometryBaseResource*>(&resource_);
        // A mesh without a definition gives no instance, and neither does a LOD request on a
        // resource that is not a LOD mesh.
        if (!mesh || !mesh->GetDefinition()) return nullptr;
        if (lod && !dynamic_cast<Kiv::KodrinIndexedMeshLODResource*>(mesh)) return nullptr;
        Kiv::KodrinIndexedMeshInstance* instance = mesh->CreateMeshInstance();
        if (!instance) return nullptr;
        // Inside a load job, the instance takes the mesh object that RunLoad made. Otherwise it
        // gets null and makes a plain MeshData.
        return std::make_unique<Content3DMeshInstance>(
            *mesh, *instance, GetContent3DMeshEngine().TakeLoadingParticle());
    }

  private:
    // A reference only; its lifetime is governed by the Release in the destructor.
    Kiv::Resource& resource_;
};

// The mesh objects of checked meshes.
class MeshParticle : public Kiv::MeshData, public MeshStepsHolder {
  public:
    using MeshStepsHolder::MeshStepsHolder;
};

// Like MeshParticle, it carries the steps so that the job functions below can find them with
// dynamic_cast.
class LODMeshParticle : public Kiv::LODMeshData, public MeshStepsHolder {
  public:
    using MeshStepsHolder::MeshStepsHolder;
};

// MeshData's and LODMeshData's steps: those of the checked mesh whose mesh object runs them.
void RunLoadJob(Kiv::MeshData& mesh, bool* success) {
    // A mesh object that was not made by RunLoad fails the cast and reports failure.
    auto* holder = dynamic_cast<MeshStepsHolder*>(&mesh);
    *success = holder && holder->GetSteps().RunLoadStep();
}

// A LODMeshData is a MeshData, so the LOD step reuses the plain load step.
void RunLODLoadJob(Kiv::LODMeshData& mesh, bool* success) {
    RunLoadJob(mesh, success);
}

// Runs the checked mesh's animation step; objects without steps report failure.
void RunAnimationJob(Kiv::MeshData& mesh, bool* success) {
    auto* holder = dynamic_cast<MeshStepsHolder*>(&mesh);
    *success = holder && holder->GetSteps().RunAnimationStep();
}

} // namespace

// The job functions are installed for every MeshData and LODMeshData. Because of the
// function-static in GetContent3DMeshEngine, this happens on the first call there.
Content3DMeshEngine::Content3DMeshEngine() {
    Kiv::MeshData::SetSteps(RunLoadJob, RunAnimationJob);
    Kiv::LODMeshData::SetLODStep(RunLODLoadJob);
}

bool Content3DMeshEngine::RunLoad(MeshCheckSteps& steps, const Kiv::PString& name, bool lod,
                                  void* context) {
    // The object type follows lod, so a LOD load runs through the LOD step.
    std::unique_ptr<Kiv::MeshData> particle;
    if (lod)
        particle = std::make_unique<LODMeshParticle>(steps);
    else
        particle = std::make_unique<MeshParticle>(steps);
    Kiv::MeshData& mesh = *particle;
    // The previous pointer is saved and restored, so a load started inside a load job leaves the
    // outer one's object takeable again once it returns.
    std::unique_ptr<Kiv::MeshData>* outer = loading_;
    loading_ = &particle;
    // During Load, CreateInstance may move the object out through TakeLoadingParticle. mesh still
    // refers to it, now owned by the instance.
    const bool loaded = mesh.Load(name, context);
    loading_ = outer;
    // An object that nobody took is destroyed here along with particle.
    return loaded;
}

bool Content3DMeshEngine::RunAnimationLoad(MeshCheckSteps& steps, MeshCheckInstance* instance,
                                           const Kiv::PString& name) {
    // Instances from another engine, or whose scene object carries no steps, run the animation
    // step directly. Otherwise the load goes through the mesh object's LoadAnimation.
    auto* mesh = dynamic_cast<Content3DMeshInstance*>(instance);
    if (!mesh || !dynamic_cast<MeshStepsHolder*>(&mesh->GetParticle()))
        return steps.RunAnimationStep();
    return mesh->GetParticle().LoadAnimation(name);
}

std::unique_ptr<Kiv::MeshData> Content3DMeshEngine::TakeLoadingParticle() {
    // Null outside a load. After the first take, the owner it points to is empty, so a second take
    // also gives null.
    if (!loading_) return nullptr;
    return std::move(*loading_);
}

std::unique_ptr<MeshCheckResource> Content3DMeshEngine::GetResource(const Kiv::PString& name) {
    KodrinResourceDatabase* database = DataManager::Instance().GetResourceDatabase();
    if (!database) return nullptr;
    // The kGetCreate flag is passed to the database; a null result yields no resource.
    Kiv::Resource* resource = database->Get(name, Kiv::ResourceDatabase::kGetCreate);
    if (!resource) return nullptr;
    return std::make_unique<Content3DMeshResource>(*resource);
}

bool Content3DMeshEngine::HasTexture(const Kiv::PString& name) {
    KodrinResourceDatabase* database = DataManager::Instance().GetResourceDatabase();
    // False without a database or a render kernel.
    if (!database || !currentRenderKernel) return false;
    Kiv::Texture* texture = currentRenderKernel->GetTextureManager()->GetTexture(database, name);
    if (!texture) return false;
    // Only existence matters, so the reference the lookup returned is given back at once.
    texture->ReleaseReference();
    return true;
}

void Content3DMeshEngine::AddToScene(MeshCheckInstance& instance) {
    const ValidationScene& scene = DataManager::Instance().GetScene();
    auto* mesh = dynamic_cast<Content3DMeshInstance*>(&instance);
    // Does nothing without a root particle or for an instance from another engine.
    if (!scene.GetRootParticle() || !mesh) return;
    // The root gets a pointer only; the instance keeps owning its scene object.
    scene.GetRootParticle()->AddChild(&mesh->GetParticle());
    mesh->AddLight(scene.GetLight());
}

Content3DMeshEngine& GetContent3DMeshEngine() {
    // Made on first call; C++ makes this initialisation happen once even across threads.
    static Content3DMeshEngine engine;
    return engine;
}

} // namespace DAROdi
