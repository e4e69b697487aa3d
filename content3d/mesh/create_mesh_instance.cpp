// CreateMeshInstance of the ".im", ".pm" and LOD resources: which instance class a loaded
// definition gets (static, skinned, or none for a skinned mesh without a skeleton).
#include "content3d/mesh/dynamic_mesh_instances.h"
#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/mesh/lod_mesh_instances.h"
#include "content3d/mesh/lod_mesh_resource.h"

namespace Kiv {

namespace {

enum class Skinning { kNone, kSkinned, kImpossible };

// No influences, or zero bones per chunk, means a static mesh; otherwise the presence of a
// skeleton root decides between skinned and impossible.
Skinning SkinningOf(const KodrinIndexedMeshDefinition& definition) {
    if (definition.GetInfluences().empty() || definition.GetMaxBonesPerChunk() == 0)
        return Skinning::kNone;
    return definition.GetSkeletonRoot() ? Skinning::kSkinned : Skinning::kImpossible;
}

} // namespace

KodrinIndexedMeshInstance* KodrinGeometryBaseResource::CreateMeshInstance() {
    // Returns before locking when there is no kernel, and when Lock fails there is nothing to
    // unlock.
    if (!renderKernel_ || !Lock()) return nullptr;
    KodrinIndexedMeshInstance* instance = definition_ ? MakeInstanceFor(*definition_) : nullptr;
    // An instance that fails to initialise is deleted and the caller gets null.
    if (instance && !instance->InitFromResource(*this)) {
        delete instance;
        instance = nullptr;
    }
    // Reached on every path after a successful Lock, including a missing definition or failed
    // init.
    Unlock();
    return instance;
}

KodrinIndexedMeshInstance*
KodrinGeometryBaseResource::MakeInstanceFor(const KodrinIndexedMeshDefinition& definition) {
    // kImpossible leaves the switch and yields null: no instance for a skinned mesh without a
    // skeleton.
    switch (SkinningOf(definition)) {
    case Skinning::kNone:
        return new KodrinIndexedMeshInstance(renderKernel_);
    case Skinning::kSkinned:
        return new KodrinDynamicIndexedMeshInstance(renderKernel_);
    case Skinning::kImpossible:
        break;
    }
    return nullptr;
}

KodrinIndexedMeshInstance*
KodrinProgressiveMeshResource::MakeInstanceFor(const KodrinIndexedMeshDefinition& definition) {
    switch (SkinningOf(definition)) {
    case Skinning::kNone:
        return new KodrinProgressiveMeshInstance(GetRenderKernel());
    case Skinning::kSkinned:
        return new KodrinDynamicProgressiveMeshInstance(GetRenderKernel());
    case Skinning::kImpossible:
        break;
    }
    return nullptr;
}

KodrinIndexedMeshInstance*
KodrinIndexedMeshLODResource::MakeInstanceFor(const KodrinIndexedMeshDefinition& definition) {
    // Only LOD definitions get an instance; the choice uses HasBones instead of SkinningOf, then
    // the skeleton root as elsewhere.
    const auto* lod = dynamic_cast<const KodrinIndexedMeshLODDefinition*>(&definition);
    if (!lod) return nullptr;
    if (!lod->HasBones()) return new KodrinIndexedMeshLODInstance(GetRenderKernel());
    return lod->GetSkeletonRoot() ? new KodrinDynamicIndexedMeshLODInstance(GetRenderKernel())
                                  : nullptr;
}

} // namespace Kiv
