// The skinned LOD mesh instance: skin set up per level from the bone table, the animation
// cut-off with its hysteresis, the drawn level and the animated levels skinned once a
// frame, copies rebound to their own skeleton, matrix slots released.
#include <algorithm>

#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/mesh/lod_mesh_instances.h"
#include "engine/display.h"
#include "engine/view_point.h"

namespace Kiv {

namespace {

bool SkinnedOnDisplay(const GeometryChunk& chunk) {
    return (chunk.GetFlags() & GeometryChunk::kNotSkinnedOnDisplay) == 0;
}

// Chunks skinned in software were copied when the level was; any other is still shared.
bool Shared(const GeometryChunk& chunk) {
    return (chunk.GetFlags() & GeometryChunk::kSoftwareSkinned) == 0;
}

void SetTreeFlag(Particle& particle, uint32_t flag, bool on) {
    // Iterative depth-first walk with an explicit stack, setting or clearing the flag on the
    // particle and every descendant.
    std::vector<Particle*> pending{&particle};
    while (!pending.empty()) {
        Particle* next = pending.back();
        pending.pop_back();
        next->SetFlags(on ? next->GetFlags() | flag : next->GetFlags() & ~flag);
        for (Particle* child : next->GetChildren())
            pending.push_back(child);
    }
}

} // namespace

// Only slots still pointing at this instance's own bone matrices are cleared, so no chunk keeps
// the address of a matrix this instance owned; slots pointing elsewhere are left.
KodrinDynamicIndexedMeshLODInstance::~KodrinDynamicIndexedMeshLODInstance() {
    const std::vector<SkinBone>& bones = GetBones();
    for (const LODLevel& level : levels_) {
        for (GeometryChunk* chunk : level.chunks) {
            for (size_t slot = 0; slot < bones.size(); ++slot) {
                const int s = static_cast<int>(slot);
                if (chunk->GetAssignedInfluenceMatrix(s) == &bones[slot].skinMatrix) {
                    chunk->AssignInfluenceMatrix(s, nullptr);
                }
            }
        }
    }
}

bool KodrinDynamicIndexedMeshLODInstance::InitFromResource(KodrinGeometryBaseResource& resource) {
    const auto* lod = dynamic_cast<const KodrinIndexedMeshLODDefinition*>(resource.GetDefinition());
    // Needs an LOD definition with at least one level and a skeleton root; otherwise nothing is
    // set up.
    if (!lod || lod->GetLevelCount() == 0 || !lod->GetSkeletonRoot()) return false;
    SetResource(&resource);
    InitFromLODDefinition(*lod);
    animationCutOff_ = lod->GetAnimationCutOff();
    SelectLevel(CollisionLevel());
    // The hardware levels' chunks get private copies before their slots point at the bones.
    for (uint32_t i = 0; i < GetLevelCount(); ++i)
        MakeLevelChunksUnique(i, SkinnedOnDisplay);
    // Runs after the display-skinned chunks were copied, so the bone slots are written into this
    // instance's copies.
    SetupFromLODBones(lod->GetBoneTable(), levels_);
    // Levels whose positions get rewritten then copy whatever chunks are still shared.
    MakeRewrittenLevelsUnique();
    for (const LODNamedPart& part : lod->GetNamedParts()) {
        // Only animated parts naming an existing level count, and each level is listed once.
        if (!part.animated || part.level >= GetLevelCount()) continue;
        if (std::find(animatedLevels_.begin(), animatedLevels_.end(), part.level) ==
            animatedLevels_.end()) {
            animatedLevels_.push_back(part.level);
        }
    }
    KodrinInfluenceMesh::SetSkeleton(AddSkeletonClone(lod->GetSkeletonRoot()));
    FinishFromResource(*lod);
    return true;
}

void KodrinDynamicIndexedMeshLODInstance::Cull(ViewPoint& viewpoint, const Matrix4& matrix) {
    KodrinIndexedMeshLODInstance::Cull(viewpoint, matrix);
    // With the level locked, FindLOD is still run on the bounding sphere and camera position.
    if (IsLevelLocked()) FindLOD(GetBoundingSphere(), viewpoint.GetCameraPosition());
}

void KodrinDynamicIndexedMeshLODInstance::MarkBoneChildren(bool beyond) {
    for (Particle* child : GetChildren()) {
        const std::string_view name = child->GetName().View();
        // Only children named "b." followed by at least one character; their whole subtree gets
        // kCulledFlag set or cleared.
        if (name.size() > 2 && name.substr(0, 2) == "b.") SetTreeFlag(*child, kCulledFlag, beyond);
    }
}

void KodrinDynamicIndexedMeshLODInstance::Skin(uint32_t frame) {
    const float distance = GetLastDistance(), offset = GetOffset();
    // Hysteresis around the cut-off: beyond when distance - offset exceeds it, back within when
    // distance + offset falls below it, unchanged in between; e.g. cut-off 50 and offset 5: 56
    // goes beyond, 44 comes back, 50 keeps the state.
    if (distance - offset > animationCutOff_) {
        skinFlags_ |= kBeyondCutOff;
        MarkBoneChildren(true);
    } else if (distance + offset < animationCutOff_) {
        skinFlags_ &= static_cast<uint8_t>(~kBeyondCutOff);
        MarkBoneChildren(false);
    }
    // Returns when neither kSkinPending nor kBeyondCutOff is set, or when the drawn level is out
    // of range.
    if ((skinFlags_ & (kSkinPending | kBeyondCutOff)) == 0 || drawLevel_ >= levels_.size()) return;
    // The pending bit is cleared so the next call skips unless it is set again or the mesh is
    // beyond the cut-off.
    skinFlags_ &= static_cast<uint8_t>(~kSkinPending);
    // The drawn level is skinned with its own influences, whatever level the distance gives.
    const LODLevel& drawn = levels_[drawLevel_];
    Update(HeldChunks(drawn), drawn.chunks.data(), frame, drawLevel_);
    for (uint32_t level : animatedLevels_) {
        // The drawn level was already skinned above; levels out of range are skipped.
        if (level == drawLevel_ || level >= levels_.size()) continue;
        Update(HeldChunks(levels_[level]), levels_[level].chunks.data(), frame, level);
    }
}

void KodrinDynamicIndexedMeshLODInstance::Render(Display& display, Viewport* viewport,
                                                 const Matrix4& matrix) {
    // Skinned before the base draws, so the chunks match this frame.
    Skin(display.GetFrameNumber());
    KodrinIndexedMeshLODInstance::Render(display, viewport, matrix);
}

void KodrinDynamicIndexedMeshLODInstance::RenderTriangles(Display& display, Viewport* viewport,
                                                          bool lighting) {
    Skin(display.GetFrameNumber());
    KodrinIndexedMeshLODInstance::RenderTriangles(display, viewport, lighting);
}

Particle* KodrinDynamicIndexedMeshLODInstance::CreateInstance() const {
    auto* copy = new KodrinDynamicIndexedMeshLODInstance(GetRenderKernel(), *this);
    copy->CopyLODFrom(*this);
    copy->animatedLevels_ = animatedLevels_;
    copy->animationCutOff_ = animationCutOff_;
    // The copy keeps its own flags except kSkinPending, which is taken from the source.
    copy->skinFlags_ =
        static_cast<uint8_t>((copy->skinFlags_ & ~kSkinPending) | (skinFlags_ & kSkinPending));
    // The copy's skin is bound to its own skeleton child instead of the source's.
    copy->KodrinInfluenceMesh::SetSkeleton(copy->GetSkeletonChild());
    copy->PointLevelsAtBones();
    return copy;
}

void KodrinDynamicIndexedMeshLODInstance::PointLevelsAtBones() {
    // The selected level is saved so it can be restored after every level's chunks are rebuilt.
    const uint32_t selected = GetSelectedLevel();
    for (uint32_t i = 0; i < GetLevelCount(); ++i) {
        MakeLevelChunksUnique(i, SkinnedOnDisplay);
        for (GeometryChunk* chunk : levels_[i].chunks) {
            // Only display-skinned chunks get their slots pointed at this copy's bones.
            if (SkinnedOnDisplay(*chunk)) PointChunkAtBones(*chunk);
        }
    }
    MakeRewrittenLevelsUnique();
    SelectLevel(selected);
}

void KodrinDynamicIndexedMeshLODInstance::MakeRewrittenLevelsUnique() {
    for (uint32_t i = 0; i < GetLevelCount(); ++i) {
        // Shared means not yet copied for software skinning, so only those chunks get copies.
        if (RewritesPositions(i)) MakeLevelChunksUnique(i, Shared);
    }
}

} // namespace Kiv
