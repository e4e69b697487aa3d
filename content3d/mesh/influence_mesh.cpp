// Setting up, binding and updating the skinning of a dynamic mesh instance.
#include "content3d/mesh/influence_mesh.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/geometry_chunk.h"
#include "engine/particle_bone.h"
#include "engine/scene.h"

namespace Kiv {

namespace {

// The bind rotation is stored as a quaternion, and the record starts with no levels.
SkinBone RecordOf(const PString& name, const PString& parent, const Vector3& position,
                  const Matrix3& rotation) {
    SkinBone bone;
    bone.name = name;
    bone.parentName = parent;
    bone.bindPosition = position;
    bone.bindRotation = Matrix3ToQuaternion(rotation);
    return bone;
}

// Each name under root (root included) to its first particle depth first, as
// Particle::FindByName would find it: one walk for every bone at once.
std::unordered_map<PString, Particle*> FirstParticlesByName(Particle* root) {
    std::unordered_map<PString, Particle*> particles;
    std::vector<Particle*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        Particle* next = pending.back();
        pending.pop_back();
        // try_emplace keeps the first particle reached for each name; later particles with the
        // same name are ignored.
        particles.try_emplace(next->GetName(), next);
        // Children are pushed in reverse so the first child is popped next. This gives a
        // depth-first order that takes children left to right.
        pending.insert(pending.end(), next->GetChildren().rbegin(), next->GetChildren().rend());
    }
    return particles;
}

} // namespace

// Bones and the skeleton pointer are copied, but every level's frame stamp starts at zero so the
// copy's first Update is not skipped. Children lists and rootBone_ are rebuilt by BuildHierarchy.
KodrinInfluenceMesh::KodrinInfluenceMesh(const KodrinInfluenceMesh& other)
    : bones_(other.bones_), skeleton_(other.skeleton_), levelFrames_(other.levelFrames_.size(), 0) {
    BuildHierarchy();
}

KodrinInfluenceMesh::~KodrinInfluenceMesh() = default;

// Creates one bone per influence, each with a single level: software levels keep the influence's
// groups, hardware levels get none. For hardware, each chunk is pointed at the bones' skin
// matrices. Those pointers are addresses inside bones_, so bones_ must not be cleared or grown
// while chunks hold them.
void KodrinInfluenceMesh::SetupFromMeshInfluences(
    const std::vector<InfluenceDefinition>& influences, bool hardware, uint32_t chunkCount,
    GeometryChunk* const* chunks) {
    bones_.clear();
    bones_.reserve(influences.size());
    for (const InfluenceDefinition& influence : influences) {
        SkinBone& bone = bones_.emplace_back(RecordOf(
            influence.name, influence.parentName, influence.bindPosition, influence.bindRotation));
        SkinLevel& level = bone.levels.emplace_back();
        level.hardwareSkinned = hardware;
        if (!hardware) level.groups = influence.groups;
    }
    // There is one level, so there is one frame stamp.
    levelFrames_.assign(1, 0);
    for (uint32_t c = 0; hardware && c < chunkCount; ++c)
        PointChunkAtBones(*chunks[c]);
    BuildHierarchy();
}

// Each bone gets one level per entry of its levelInfluences. A level is hardware only when levels
// has a matching entry marked so, and only software levels keep groups. Chunks of every hardware
// level are pointed at the skin matrices.
void KodrinInfluenceMesh::SetupFromLODBones(const std::vector<LODBone>& table,
                                            const std::vector<LODLevel>& levels) {
    bones_.clear();
    bones_.reserve(table.size());
    for (const LODBone& source : table) {
        SkinBone& bone = bones_.emplace_back(RecordOf(PString(source.name), PString(source.parent),
                                                      source.position, source.rotation));
        for (size_t l = 0; l < source.levelInfluences.size(); ++l) {
            SkinLevel& level = bone.levels.emplace_back();
            level.hardwareSkinned = l < levels.size() && levels[l].hardwareSkinned;
            if (!level.hardwareSkinned) level.groups = source.levelInfluences[l].groups;
        }
    }
    levelFrames_.assign(levels.size(), 0);
    for (const LODLevel& level : levels) {
        if (!level.hardwareSkinned) continue;
        for (GeometryChunk* chunk : level.chunks)
            PointChunkAtBones(*chunk);
    }
    BuildHierarchy();
}

void KodrinInfluenceMesh::PointChunkAtBones(GeometryChunk& chunk) const {
    // Influence index i of the chunk reads bone i's skinMatrix, so chunk influence indices follow
    // the order of bones_.
    for (size_t i = 0; i < bones_.size(); ++i)
        chunk.AssignInfluenceMatrix(static_cast<int>(i), &bones_[i].skinMatrix);
}

// rootBone_ ends as the last bone with an empty parent name. A parent name resolves to the first
// bone with that name, or to the second when the first is the bone itself. For example, bone 0 "X"
// with parent "X" and bone 1 "X" with parent "" give bone 0 the parent 1. A parent name that
// matches no bone leaves the bone unattached.
void KodrinInfluenceMesh::BuildHierarchy() {
    rootBone_ = kNoBone;
    // The first two bones of each name: a bone's parent is the first other bone so named.
    std::unordered_map<PString, std::pair<uint32_t, uint32_t>> named;
    for (uint32_t i = 0; i < bones_.size(); ++i) {
        bones_[i].children.clear();
        const auto [entry, added] = named.try_emplace(bones_[i].name, i, kNoBone);
        if (!added && entry->second.second == kNoBone) entry->second.second = i;
    }
    for (uint32_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].parentName.IsEmpty()) {
            rootBone_ = i;
            continue;
        }
        const auto found = named.find(bones_[i].parentName);
        if (found == named.end()) continue;
        const uint32_t parent =
            found->second.first != i ? found->second.first : found->second.second;
        if (parent != kNoBone) bones_[parent].children.push_back(i);
    }
}

// Returns null when no bone has an empty parent name.
const SkinBone* KodrinInfluenceMesh::GetRootBone() const {
    return rootBone_ == kNoBone ? nullptr : &bones_[rootBone_];
}

// A linear search: the first bone of that name wins, and kNoBone is returned when there is none.
uint32_t KodrinInfluenceMesh::FindBone(const PString& name) const {
    for (uint32_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].name == name) return i;
    }
    return kNoBone;
}

// Links each bone to the first particle of its name under root, or to null. When there is a root
// bone, BindPose takes the skeleton's current pose as the bind pose. A null root unlinks every
// bone.
void KodrinInfluenceMesh::SetSkeleton(Particle* root) {
    skeleton_ = root;
    const std::unordered_map<PString, Particle*> particles = FirstParticlesByName(root);
    for (SkinBone& bone : bones_) {
        const auto found = particles.find(bone.name);
        bone.particle = found == particles.end() ? nullptr : found->second;
    }
    if (rootBone_ != kNoBone) BindPose(rootBone_, Transformation());
}

// A bone linked to a ParticleBone takes that particle's current orientation and position.
// Otherwise, including for other particle types, it uses the stored bind values.
void KodrinInfluenceMesh::LocalPlacement(const SkinBone& bone, Vector4& rotation,
                                         Vector3& position) const {
    rotation = bone.bindRotation;
    position = bone.bindPosition;
    if (!bone.particle || bone.particle->GetTypeId() != ParticleBone::kTypeId) return;
    const auto& particle = static_cast<const ParticleBone&>(*bone.particle);
    rotation = particle.orientation;
    position = particle.position;
}

// Walks the bone tree with an explicit stack that carries each parent's world transform. Only
// linked bones get a new inverseBind; unlinked ones keep their old one but still pass their
// transform on.
void KodrinInfluenceMesh::BindPose(uint32_t index, const Transformation& parent) {
    std::vector<std::pair<uint32_t, Transformation>> pending{{index, parent}};
    while (!pending.empty()) {
        const auto [i, above] = pending.back();
        pending.pop_back();
        SkinBone& bone = bones_[i];
        Vector4 rotation;
        Vector3 position;
        LocalPlacement(bone, rotation, position);
        const Transformation world = Transformation::MultiplyTransform(above, rotation, position);
        if (bone.particle) bone.inverseBind = world.GetMatrix().Inverse();
        for (uint32_t child : bone.children)
            pending.emplace_back(child, world);
    }
}

// The choice rests on bone 0 alone. No bones, a level past bone 0's levels, or a software level
// all mean the positions are rewritten on the CPU.
bool KodrinInfluenceMesh::RewritesPositions(uint32_t level) const {
    return bones_.empty() || level >= bones_[0].levels.size() ||
           !bones_[0].levels[level].hardwareSkinned;
}

// Zeroing is needed because UpdateSoftware adds weighted contributions onto the positions, three
// floats per vertex. Hardware levels keep their positions.
void KodrinInfluenceMesh::ClearPositions(uint32_t chunkCount, GeometryChunk* const* chunks,
                                         uint32_t level) {
    if (!RewritesPositions(level)) return;
    for (uint32_t c = 0; c < chunkCount; ++c) {
        float* positions = chunks[c]->GetFloatItem(kItemPosition);
        if (!positions) continue;
        std::fill(positions, positions + 3 * static_cast<size_t>(chunks[c]->GetVertexCount()),
                  0.0f);
    }
}

// Each level is updated at most once per frame, except that frame 0 always runs. A level beyond
// levelFrames_ is never stamped. Positions are cleared before the root check, so a software level
// with no bones or no root is left all zeros.
void KodrinInfluenceMesh::Update(uint32_t chunkCount, GeometryChunk* const* chunks, uint32_t frame,
                                 uint32_t level) {
    if (level < levelFrames_.size()) {
        if (frame != 0 && levelFrames_[level] == frame) return;
        levelFrames_[level] = frame;
    }
    ClearPositions(chunkCount, chunks, level);
    if (bones_.empty() || rootBone_ == kNoBone) return;
    if (!RewritesPositions(level)) {
        UpdateHardware(rootBone_, Transformation());
    } else {
        UpdateSoftware(rootBone_, Transformation(), chunkCount, chunks, level);
    }
}

void KodrinInfluenceMesh::ApplyParticleScale(const SkinBone& bone, Matrix4& world) const {
    if (!bone.particle || bone.particle->GetTypeId() != ParticleBone::kTypeId) return;
    const auto& particle = static_cast<const ParticleBone&>(*bone.particle);
    // Scaling applies only when the particle has scale in use.
    if (!particle.scaleInUse) return;
    const float scale[3] = {particle.scale.x, particle.scale.y, particle.scale.z};
    // Each of the top three rows, fourth column included, is multiplied by the matching scale
    // component. For example, scale (2, 1, 1) doubles row 0 only.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            world.At(row, column) *= scale[row];
    }
}

// Children are queued with the world transform before the bone's own scale is applied, so a bone's
// scale reaches its skin matrix but not its children. The skin matrix combines inverseBind with
// the scaled world matrix. Hardware chunks read it through the pointers set in PointChunkAtBones.
void KodrinInfluenceMesh::UpdateHardware(uint32_t index, const Transformation& parent) {
    std::vector<std::pair<uint32_t, Transformation>> pending{{index, parent}};
    while (!pending.empty()) {
        const auto [i, above] = pending.back();
        pending.pop_back();
        SkinBone& bone = bones_[i];
        Vector4 rotation;
        Vector3 position;
        LocalPlacement(bone, rotation, position);
        Transformation world = Transformation::MultiplyTransform(above, rotation, position);
        for (uint32_t child : bone.children)
            pending.emplace_back(child, world);
        ApplyParticleScale(bone, world.GetMatrix());
        bone.skinMatrix = bone.inverseBind * world.GetMatrix();
    }
}

// Follows the same walk as UpdateHardware, but each influence entry adds its weight times the
// scaled world transform of its offset to its vertex. For example, weight 0.25 with a moved offset
// of (4, 0, 8) adds (1, 0, 2). Groups for chunks past chunkCount, and entries past the chunk's
// vertex count, are skipped.
void KodrinInfluenceMesh::UpdateSoftware(uint32_t index, const Transformation& parent,
                                         uint32_t chunkCount, GeometryChunk* const* chunks,
                                         uint32_t level) {
    std::vector<std::pair<uint32_t, Transformation>> pending{{index, parent}};
    while (!pending.empty()) {
        const auto [i, above] = pending.back();
        pending.pop_back();
        const SkinBone& bone = bones_[i];
        Vector4 rotation;
        Vector3 position;
        LocalPlacement(bone, rotation, position);
        Transformation world = Transformation::MultiplyTransform(above, rotation, position);
        for (uint32_t child : bone.children)
            pending.emplace_back(child, world);
        ApplyParticleScale(bone, world.GetMatrix());
        // A bone without this level moves no vertices, but it has already queued its children.
        if (level >= bone.levels.size()) continue;
        for (const InfluenceGroup& group : bone.levels[level].groups) {
            if (group.chunkIndex >= chunkCount) continue;
            GeometryChunk& chunk = *chunks[group.chunkIndex];
            float* positions = chunk.GetFloatItem(kItemPosition);
            const uint32_t vertices = static_cast<uint32_t>(chunk.GetVertexCount());
            for (const InfluenceEntry& entry : group.entries) {
                if (!positions || entry.vertex >= vertices) continue;
                const Vector3 moved = world.Transform(entry.offset);
                float* p = positions + 3 * size_t{entry.vertex};
                p[0] += entry.weight * moved.x;
                p[1] += entry.weight * moved.y;
                p[2] += entry.weight * moved.z;
            }
        }
    }
}

// An out-of-range bone is ignored. Otherwise the bone's levels grow with default entries until
// they reach level.
void KodrinInfluenceMesh::AppendGroup(uint32_t bone, uint32_t level, const InfluenceGroup& group) {
    if (bone >= bones_.size()) return;
    if (bones_[bone].levels.size() <= level) bones_[bone].levels.resize(size_t{level} + 1);
    bones_[bone].levels[level].groups.push_back(group);
}

void KodrinInfluenceMesh::MergeGroup(InfluenceGroup& target, const InfluenceGroup& group,
                                     uint32_t offset) {
    // Each entry is copied with its vertex index raised by offset, so vertex 3 with offset 100
    // becomes 103. The target keeps its existing entries.
    for (InfluenceEntry entry : group.entries) {
        entry.vertex += offset;
        target.entries.push_back(entry);
    }
}

// Returns false when the bone is out of range or has no level. The group is added without checking
// its chunk index.
bool KodrinInfluenceMesh::AppendGroupToFirstLevel(uint32_t bone, const InfluenceGroup& group) {
    if (bone >= bones_.size() || bones_[bone].levels.empty()) return false;
    bones_[bone].levels[0].groups.push_back(group);
    return true;
}

} // namespace Kiv
