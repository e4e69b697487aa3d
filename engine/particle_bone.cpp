// Bones of skeletons.
#include "engine/particle_bone.h"

#include <utility>
#include <vector>

namespace Kiv {

void ParticleBone::SetRest(const Vector3& restPosition, const Vector4& restOrientation) {
    // Both the current and the frame transform start from the same rest values.
    position = framePosition = restPosition;
    orientation = frameOrientation = restOrientation;
}

ParticleBone* ParticleBone::Clone() const {
    auto* bone = new ParticleBone(GetName());
    bone->position = position;
    bone->orientation = orientation;
    bone->framePosition = framePosition;
    bone->frameOrientation = frameOrientation;
    bone->boxMin = boxMin;
    bone->boxMax = boxMax;
    bone->scale = scale;
    bone->scaleInUse = scaleInUse;
    // Flags are copied too; parent and children are not.
    bone->SetFlags(GetFlags());
    return bone;
}

ParticleBone* ParticleBone::CloneTree() const {
    ParticleBone* copy = Clone();
    // An explicit stack of (source, copy) pairs replaces recursion, so chain depth is limited only
    // by memory.
    std::vector<std::pair<const ParticleBone*, ParticleBone*>> pending{{this, copy}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        for (const Particle* child : source->GetChildren()) {
            // A non-bone child is skipped together with everything below it, even bones.
            if (child->GetTypeId() != kTypeId) continue;
            const auto* bone = static_cast<const ParticleBone*>(child);
            ParticleBone* cloned = bone->Clone();
            target->AddChild(cloned);
            pending.emplace_back(bone, cloned);
        }
    }
    return copy;
}

void ParticleBone::DeleteTree(Particle* bone) {
    if (!bone) return;
    // Unlinking first keeps the parent from holding a pointer to the deleted bone.
    if (bone->GetParent()) bone->GetParent()->RemoveChild(bone);
    std::vector<Particle*> pending{bone};
    while (!pending.empty()) {
        Particle* next = pending.back();
        pending.pop_back();
        // The children are queued before their parent is deleted, since the child list goes with
        // it.
        pending.insert(pending.end(), next->GetChildren().begin(), next->GetChildren().end());
        delete next;
    }
}

} // namespace Kiv
