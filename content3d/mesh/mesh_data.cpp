// Posting mesh loads to the main thread, and what MeshData copies out of a definition.
#include "content3d/mesh/mesh_data.h"

#include "content3d/mesh/indexed_mesh_instance.h"

#include "foundation/jobs/tcx_callback.h"
#include "foundation/jobs/worker_job_queue.h"

namespace Kiv {

namespace {

// The process-wide load hooks and render kernel; each stays null until SetSteps or SetRenderKernel
// sets it.
struct Steps {
    MeshData::Step load = nullptr;
    MeshData::Step loadAnimation = nullptr;
    RenderKernel* kernel = nullptr;
};

// A function-local static is built on its first call, so the hooks exist whenever the first caller
// asks for them, whatever order the statics of other files are initialised in.
Steps& Installed() {
    static Steps steps;
    return steps;
}

// Every particle below root, depth first, parents before children; walked without
// recursion, so a bone chain of any length is safe.
void CollectBelow(const Particle& root, std::vector<MeshBone>& bones) {
    // Children go in reversed, so taking from the back yields the first child first. For children
    // A then B, pending is [B, A]; A is popped and its children are pushed on top, so A's whole
    // subtree is collected before B.
    std::vector<const Particle*> pending(root.GetChildren().rbegin(), root.GetChildren().rend());
    while (!pending.empty()) {
        const Particle* next = pending.back();
        pending.pop_back();
        const auto* bone = dynamic_cast<const ParticleBone*>(next);
        // A particle that is not a bone still gets an entry, with a zero position.
        bones.push_back({next->GetName(), bone ? bone->position : Vector3{}});
        pending.insert(pending.end(), next->GetChildren().rbegin(), next->GetChildren().rend());
    }
}

} // namespace

void MeshData::SetSteps(Step load, Step loadAnimation) {
    Installed().load = load;
    Installed().loadAnimation = loadAnimation;
}

void MeshData::SetRenderKernel(RenderKernel* kernel) {
    Installed().kernel = kernel;
}

RenderKernel* MeshData::GetRenderKernel() {
    return Installed().kernel;
}

// The animator and skeleton modifier are released before the children are deleted. The instance
// particle is one of those children, so instance is cleared only after the loop. The last line
// clears flag bit 1.
MeshData::~MeshData() {
    animator.reset();
    skeletonModifier.reset();
    // Each pass removes and deletes the last child, so no index shifts; the loop ends when the
    // child list is empty.
    while (!GetChildren().empty()) {
        Particle* child = GetChildren().back();
        RemoveChild(child);
        delete child;
    }
    instance = nullptr;
    SetFlags(GetFlags() & ~1u);
}

// success starts false and its address travels as the job argument for the step to write through.
// The local is read as soon as PostWorkerJob returns, so the step has to have run by then.
bool MeshData::Post(void (MeshData::*step)(intptr_t)) {
    bool success = false;
    PostWorkerJob(WorkerJobQueue::Singleton(),
                  std::make_unique<TCXCallbackCPPVoidPtr<MeshData>>(this, step),
                  WorkerJobFlags::kMainThreadOnly | WorkerJobFlags::kCarried,
                  reinterpret_cast<intptr_t>(&success));
    return success;
}

// Name and context are stored on the object before posting, because the main-thread step reads
// them from there.
bool MeshData::Load(const PString& name, void* context) {
    meshName = name;
    reportContext = context;
    return Post(&MeshData::LoadStep);
}

bool MeshData::LoadAnimation(const PString& name) {
    animationName = name;
    return Post(&MeshData::LoadAnimationStep);
}

// Turns the job argument back into the bool* that Post passed in.
void MeshData::LoadStep(intptr_t success) {
    RunLoadStep(reinterpret_cast<bool*>(success));
}

// With no step installed, *success is never written, so Load answers false.
void MeshData::RunLoadStep(bool* success) {
    if (Installed().load) Installed().load(*this, success);
}

KodrinIndexedMeshInstance* MeshData::GetMeshInstance() const {
    return dynamic_cast<KodrinIndexedMeshInstance*>(instance);
}

uint32_t MeshData::GetFaceCount() const {
    const KodrinIndexedMeshInstance* mesh = GetMeshInstance();
    return mesh ? mesh->GetFaceCount() : 0;
}

// Does nothing unless the instance is a KodrinIndexedMeshInstance. The flag is set again after the
// update, so the instance recalculates on its next UpdateLighting.
void MeshData::UpdateLighting(Display& display, Viewport* viewport, const Matrix4& matrix,
                              bool force) {
    KodrinIndexedMeshInstance* mesh = GetMeshInstance();
    if (!mesh) return;
    mesh->UpdateLighting(display, viewport, matrix, force);
    mesh->SetUpdateLighting(true);
}

void MeshData::LoadAnimationStep(intptr_t success) {
    if (Installed().loadAnimation)
        Installed().loadAnimation(*this, reinterpret_cast<bool*>(success));
}

// The string is built once; each call returns a copy of it.
PString MeshData::GetDefaultName() const {
    static const PString name("some name");
    return name;
}

const Vector3* MeshData::GetOrigin() const {
    return definition ? &definition->GetPosition() : nullptr;
}

// The root comes first, then its descendants from CollectBelow. The list is built in a local and
// moved in at the end, so bones is untouched when there is no root.
void MeshData::CollectBones(const KodrinIndexedMeshDefinition& definition,
                            std::vector<MeshBone>& bones) {
    const ParticleBone* root = definition.GetSkeletonRoot();
    if (!root) return;
    std::vector<MeshBone> collected = {{root->GetName(), root->position}};
    CollectBelow(*root, collected);
    bones = std::move(collected);
}

// "dir/sub/aGrip" becomes "aGrip"; a name without "/" is kept as it is.
void MeshData::CopyAttachments(const KodrinIndexedMeshDefinition& definition, MeshData& mesh) {
    mesh.attachments = definition.GetAttachments();
    for (MeshAttachment& attachment : mesh.attachments) {
        const std::string_view name = attachment.name.View();
        const size_t slash = name.rfind('/');
        if (slash != std::string_view::npos) attachment.name = PString(name.substr(slash + 1));
    }
}

} // namespace Kiv
