// LOD mesh instances: the level table copied from the definition, level selection, the
// selected level's arrays kept in step with the base class's, and copies.
#include "content3d/mesh/lod_mesh_instances.h"

#include "content3d/mesh/lod_mesh_resource.h"

namespace Kiv {

namespace {

// target takes items, one reference each.
template <typename T> void AssignReferences(std::vector<T*>& target, const std::vector<T*>& items) {
    // Every new item gains its reference before any old one is released, so an item that is in
    // both target and items never falls to zero references in between; an empty items list leaves
    // target empty after releasing all it held.
    for (T* item : items) {
        if (item) item->AddReference();
    }
    for (T* item : target) {
        if (item) item->ReleaseReference();
    }
    target = items;
}

} // namespace

// Only a resource whose definition is a LOD definition with at least one level gives an instance;
// otherwise false is returned before SetResource. The level table must exist before
// AddLevelChunkBones fills each level's chunkBones, and FindCulledAttachments runs last because it
// looks names up below the instance, after the skeleton copy and the attachment points have been
// added.
bool KodrinIndexedMeshLODInstance::InitFromResource(KodrinGeometryBaseResource& resource) {
    const auto* lod = dynamic_cast<const KodrinIndexedMeshLODDefinition*>(resource.GetDefinition());
    if (!lod || lod->GetLevelCount() == 0) return false;
    SetResource(&resource);
    InitFromLODDefinition(*lod);
    AddLevelChunkBones(lod->GetSkeletonRoot());
    FinishFromResource(*lod);
    return true;
}

void KodrinIndexedMeshLODInstance::FinishFromResource(
    const KodrinIndexedMeshLODDefinition& definition) {
    definition.AddAttachmentPoints(*this);
    FindCulledAttachments();
}

void KodrinIndexedMeshLODInstance::InitFromLODDefinition(
    const KodrinIndexedMeshLODDefinition& definition) {
    // The distance-level count that CollisionLevel, SetOpacity and UpdateAllLighting use comes
    // from ObjectLOD, not from levels_, which also holds the named levels.
    ObjectLOD::Init(definition.GetDistances(), definition.GetCalcPoint());
    // Held behind a shared pointer so that CopyLODFrom hands copies the same list instead of
    // copying it again.
    namedParts_ = std::make_shared<const std::vector<LODNamedPart>>(definition.GetNamedParts());
    ObjectLOD::SetOffset(definition.GetOffset());
    ObjectLOD::SetMultiplier(definition.GetMultiplier());
    renderCutOff_ = definition.GetRenderCutOff();
    attachmentCutOff_ = definition.GetAttachmentCutOff();
    culledNames_ = definition.GetCullList();
    levels_.clear();
    levels_.reserve(definition.GetLevelCount());
    // Each level is copied with LODLevel's copy constructor, then its software-skinned chunks get
    // private clones, so skinning this instance does not rewrite chunks shared with the
    // definition.
    for (const LODLevel& level : definition.GetLevels()) {
        levels_.push_back(level);
        levelNeedsLighting_.push_back(1);
        const uint32_t i = static_cast<uint32_t>(levels_.size() - 1);
        // MakeLevelChunksUnique reselects only when i equals selectedLevel_, which is still 0
        // here, so level 0 briefly fills the base class until the SelectLevel call below.
        MakeLevelChunksUnique(i, SkinnedInSoftware);
    }
    levelsToLight_ = GetLevelCount();
    InitCommonFromDefinition(definition);
    // The base chunk set takes the collision level; drawLevel_ stays 0 until a cull picks a level
    // by distance.
    SelectLevel(CollisionLevel());
    drawLevel_ = 0;
}

void KodrinIndexedMeshLODInstance::MakeLevelChunksUnique(uint32_t i,
                                                         bool (*keep)(const GeometryChunk& chunk)) {
    // Chunks that keep rejects stay shared with their source; each kept one is cloned, the slot's
    // reference to the shared chunk is released, and the clone takes its place.
    LODLevel& level = levels_[i];
    for (GeometryChunk*& chunk : level.chunks) {
        if (!keep(*chunk)) continue;
        GeometryChunk* copy = chunk->Clone();
        chunk->ReleaseReference();
        chunk = copy;
        PrepareChunk(*copy);
    }
    // The base class's chunk set still points at the old chunks of the selected level, so
    // SelectLevel rebuilds it from the updated vectors.
    if (i == GetSelectedLevel()) SelectLevel(i);
}

// Example: with 3 distance levels and 5 levels in all, and no "collision" part, this returns 2; a
// "collision" part whose level is 7 is ignored. With no distance levels, or a last distance level
// beyond the table, it returns 0.
uint32_t KodrinIndexedMeshLODInstance::CollisionLevel() const {
    for (const LODNamedPart& part : *namedParts_) {
        if (part.key == PString("collision") && part.level < GetLevelCount()) return part.level;
    }
    const uint32_t distanceLevels = ObjectLOD::GetLevelCount();
    const uint32_t last = distanceLevels == 0 ? 0 : distanceLevels - 1;
    return last < GetLevelCount() ? last : 0;
}

// The base class gets chunkCount and new shared arrays built from the level's vectors; the level's
// vectors keep their own references.
void KodrinIndexedMeshLODInstance::SelectLevel(uint32_t index) {
    if (index >= levels_.size()) return;
    const LODLevel& level = levels_[index];
    SetChunkSet(level.chunkCount, MakeSharedArray(level.chunks), MakeSharedArray(level.materials));
    selectedLevel_ = index;
}

// An out-of-range level changes neither the lock nor the drawn level.
void KodrinIndexedMeshLODInstance::LockDrawLevel(uint32_t level) {
    if (level >= levels_.size()) return;
    levelLocked_ = true;
    drawLevel_ = level;
}

// After the base class has replaced entries in its chunk array, the selected level's vector takes
// those items, so a later SelectLevel or Render uses the new chunks rather than the replaced ones.
void KodrinIndexedMeshLODInstance::StoreSelectedChunks() {
    if (selectedLevel_ < levels_.size())
        AssignReferences(levels_[selectedLevel_].chunks, GetChunkArray()->Items());
}

void KodrinIndexedMeshLODInstance::StoreSelectedMaterials() {
    if (selectedLevel_ < levels_.size())
        AssignReferences(levels_[selectedLevel_].materials, GetMaterialArray()->Items());
}

// The base array is made unique first; storing before it would copy the old shared pointers back
// into the level.
void KodrinIndexedMeshLODInstance::MakeChunkArrayUnique() {
    KodrinIndexedMeshInstance::MakeChunkArrayUnique();
    StoreSelectedChunks();
}

void KodrinIndexedMeshLODInstance::MakeMaterialArrayUnique() {
    KodrinIndexedMeshInstance::MakeMaterialArrayUnique();
    StoreSelectedMaterials();
}

void KodrinIndexedMeshLODInstance::MakeChunkUnique(uint32_t i) {
    KodrinIndexedMeshInstance::MakeChunkUnique(i);
    StoreSelectedChunks();
}

void KodrinIndexedMeshLODInstance::MakeMaterialUnique(uint32_t i) {
    KodrinIndexedMeshInstance::MakeMaterialUnique(i);
    StoreSelectedMaterials();
}

// With no skeleton copy every level keeps its chunkBones as copied from the definition; otherwise
// each level's bones are found by its material names.
void KodrinIndexedMeshLODInstance::AddLevelChunkBones(const ParticleBone* root) {
    ParticleBone* skeleton = AddSkeletonClone(root);
    if (!skeleton) return;
    for (LODLevel& level : levels_)
        level.chunkBones = FindChunkBones(skeleton, level.materialNames);
}

// Names with nothing below the instance are skipped, so the list can be shorter than culledNames_;
// it is rebuilt from scratch on each call.
void KodrinIndexedMeshLODInstance::FindCulledAttachments() {
    culledAttachments_.clear();
    for (const PString& name : culledNames_) {
        if (Particle* found = FindBelow(name)) culledAttachments_.push_back(found);
    }
}

Particle* KodrinIndexedMeshLODInstance::CreateInstance() const {
    auto* copy = new KodrinIndexedMeshLODInstance(GetRenderKernel());
    copy->CopyLODFrom(*this);
    return copy;
}

// Called on a new instance whose levels_ is empty, since levels are appended, not replaced.
// CopyFrom runs first, so GetSkeletonChild returns this instance's skeleton, into which the
// source's bone pointers are remapped by name.
void KodrinIndexedMeshLODInstance::CopyLODFrom(const KodrinIndexedMeshLODInstance& source) {
    CopyFrom(source);
    ObjectLOD::InitInstance(source);
    namedParts_ = source.namedParts_;
    levelLocked_ = source.levelLocked_;
    levelNeedsLighting_ = source.levelNeedsLighting_;
    levelsToLight_ = source.levelsToLight_;
    renderCutOff_ = source.renderCutOff_;
    attachmentCutOff_ = source.attachmentCutOff_;
    culledNames_ = source.culledNames_;
    const ParticleBone* skeleton = GetSkeletonChild();
    for (uint32_t i = 0; i < source.levels_.size(); ++i) {
        const LODLevel& from = source.levels_[i];
        levels_.push_back(from);
        // Only the chunks that had a bone in the source look for one in the copy.
        for (Particle*& bone : levels_.back().chunkBones) {
            bone = bone && skeleton
                       ? const_cast<ParticleBone*>(skeleton)->FindByName(bone->GetName())
                       : nullptr;
        }
        // Software-skinned chunks are cloned again so that the two instances do not rewrite the
        // same chunks.
        MakeLevelChunksUnique(i, SkinnedInSoftware);
    }
    // The source's selected level is restored, but drawLevel_ resets to 0, so a copy that inherits
    // levelLocked_ draws level 0 until LockDrawLevel is called on it.
    SelectLevel(source.selectedLevel_);
    drawLevel_ = 0;
    FindCulledAttachments();
}

} // namespace Kiv
