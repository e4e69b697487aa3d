// What both LOD mesh readers share: the level records, the influence copy from part
// meshes, the ":Cull" attachment markers, the level chunk set the base class exposes,
// load completion and the data size.
#include "content3d/mesh/lod_mesh_definition.h"

#include "engine/ascii.h"
#include "engine/display.h"
#include "engine/material.h"

namespace Kiv {

// Copies the pointer lists and adds one reference per chunk and material, so that each copy can
// release its own references in its destructor.
LODLevel::LODLevel(const LODLevel& other)
    : chunkCount(other.chunkCount), vertexCount(other.vertexCount), faceCount(other.faceCount),
      hardwareSkinned(other.hardwareSkinned), chunks(other.chunks), materials(other.materials),
      materialNames(other.materialNames), chunkBones(other.chunkBones) {
    for (GeometryChunk* chunk : chunks)
        chunk->AddReference();
    for (Material* material : materials)
        material->AddReference();
}

// Releases the references that AppendLevel, the copy constructor and ShareLevelMaterials added.
LODLevel::~LODLevel() {
    for (GeometryChunk* chunk : chunks)
        chunk->ReleaseReference();
    for (Material* material : materials)
        material->ReleaseReference();
}

KodrinIndexedMeshLODDefinition::KodrinIndexedMeshLODDefinition(const MeshLoaderSettings& settings)
    : KodrinIndexedMeshDefinition(settings) {}

KodrinIndexedMeshLODDefinition::~KodrinIndexedMeshLODDefinition() = default;

// Matches exactly and with case. The names compared are the ones ApplyCullMarkers stripped.
bool KodrinIndexedMeshLODDefinition::IsAttachmentCulled(const PString& name) const {
    for (const PString& culled : cullList_) {
        if (culled == name) return true;
    }
    return false;
}

// Adds one list per bone on each call, so after three levels each bone holds three lists indexed
// by level. A bone with no influence of the same name gets an empty list. When several influences
// share the name, the first one wins.
void KodrinIndexedMeshLODDefinition::CopyPartInfluences(
    const std::vector<InfluenceDefinition>& influences) {
    for (LODBone& bone : boneTable_) {
        LODInfluenceList list;
        for (const InfluenceDefinition& influence : influences) {
            if (influence.name.View() != bone.name) continue;
            list.groups = influence.groups;
            break;
        }
        bone.levelInfluences.push_back(std::move(list));
    }
}

// Keeps the text after the last '*', so "lib*Skin" gives "Skin"; a name with no '*' is kept whole.
// Repeated materials are appended again, and StoredMaterialName returns the first match.
void KodrinIndexedMeshLODDefinition::KeepStoredMaterialName(const Material* material,
                                                            const PString& requestName) {
    const std::string_view name = requestName.View();
    const size_t star = name.rfind('*');
    storedMaterialNames_.emplace_back(
        material, PString(star == std::string_view::npos ? name : name.substr(star + 1)));
}

PString KodrinIndexedMeshLODDefinition::StoredMaterialName(const Material* material) const {
    for (const auto& [known, name] : storedMaterialNames_) {
        if (known == material) return name;
    }
    // The material's type name is used when no request name was stored.
    return material->GetTypeName();
}

// Searches a lowercased copy, which has the same length, for ":cull", then erases that span at the
// same offset in the original name. For example, "Gun:CULL" becomes "Gun" and is added to
// cullList_. Only the first occurrence is removed.
void KodrinIndexedMeshLODDefinition::ApplyCullMarkers() {
    constexpr std::string_view kMarker = ":cull";
    for (MeshAttachment& attachment : attachments_) {
        std::string lower(attachment.name.View());
        for (char& c : lower)
            c = Ascii::ToLower(c);
        const size_t at = lower.find(kMarker);
        if (at == std::string::npos) continue;
        std::string name(attachment.name.View());
        name.erase(at, kMarker.size());
        attachment.name = PString(name);
        cullList_.push_back(attachment.name);
    }
}

// Releases the base class's current chunks and materials, then takes the level's with new
// references, along with its counts and skinning flag. index must be below levels_.size().
void KodrinIndexedMeshLODDefinition::TakeLevelChunkSet(uint32_t index) {
    for (GeometryChunk* chunk : chunks_)
        chunk->ReleaseReference();
    for (Material* material : materials_)
        material->ReleaseReference();
    const LODLevel& level = levels_[index];
    chunks_ = level.chunks;
    materials_ = level.materials;
    for (GeometryChunk* chunk : chunks_)
        chunk->AddReference();
    for (Material* material : materials_)
        material->AddReference();
    chunkCount_ = level.chunkCount;
    vertexTotal_ = level.vertexCount;
    faceTotal_ = level.faceCount;
    hardwareSkinning_ = level.hardwareSkinned;
}

// The bone's table position a is passed as its index. Empty groups, out-of-range chunks and lists
// beyond the level count are skipped.
void KodrinIndexedMeshLODDefinition::BuildLevelInfluenceStreams() {
    for (uint32_t a = 0; a < boneTable_.size(); ++a) {
        const std::vector<LODInfluenceList>& lists = boneTable_[a].levelInfluences;
        for (size_t l = 0; l < lists.size() && l < levels_.size(); ++l) {
            const LODLevel& level = levels_[l];
            for (const InfluenceGroup& group : lists[l].groups) {
                if (group.entries.empty() || group.chunkIndex >= level.chunkCount) continue;
                WriteGroupStreams(*level.chunks[group.chunkIndex], group, a);
            }
        }
    }
}

// Replaces influences_ with groupless records built from the bone table, then builds the skeleton
// from them.
void KodrinIndexedMeshLODDefinition::BuildSkeletonFromBoneTable() {
    std::vector<InfluenceDefinition> records(boneTable_.size());
    for (size_t i = 0; i < boneTable_.size(); ++i) {
        records[i].name = PString(boneTable_[i].name);
        records[i].parentName = PString(boneTable_[i].parent);
        records[i].bindPosition = boneTable_[i].position;
        records[i].bindRotation = boneTable_[i].rotation;
    }
    influences_ = std::move(records);
    BuildSkeletonFromInfluences();
}

// First assigns each part's deferred textures, gathers their failures and frees the parts. Then
// each material of a later level is swapped for the first equal one, with the same type name and
// IsEqual, from an earlier level, checking level 0 first; the reference moves from the old
// material to the shared one. Buffer creation keeps going after a failure, and any failure reports
// a data error.
int KodrinIndexedMeshLODDefinition::ShareLevelMaterials(Display* display) {
    for (const auto& part : partDefinitions_) {
        part->AssignDeferredTextures();
        const std::vector<TextureDef>& failed = part->GetFailedTextures();
        failedTextures_.insert(failedTextures_.end(), failed.begin(), failed.end());
    }
    partDefinitions_.clear();
    for (size_t i = 1; i < levels_.size(); ++i) {
        for (Material*& material : levels_[i].materials) {
            for (size_t earlier = 0; earlier < i; ++earlier) {
                Material* same = nullptr;
                for (Material* candidate : levels_[earlier].materials) {
                    if (candidate->GetTypeName() == material->GetTypeName() &&
                        candidate->IsEqual(*material)) {
                        same = candidate;
                        break;
                    }
                }
                if (!same) continue;
                same->AddReference();
                material->ReleaseReference();
                material = same;
                break;
            }
        }
    }
    if (!display) return RES_OK;
    int result = RES_OK;
    for (const LODLevel& level : levels_) {
        for (GeometryChunk* chunk : level.chunks) {
            if (!chunk->CreateDisplayBuffers(display, true)) result = RES_FILE_DATA_ERROR;
        }
    }
    return result;
}

// Gives an estimate built from fixed per-item sizes, plus stride × vertices + 2 bytes per index
// for each chunk. The bone influence part is estimated from the first bone's lists only.
size_t KodrinIndexedMeshLODDefinition::CalculateDataSize() const {
    size_t size = 300 * influences_.size() + 52 * attachments_.size() + 4 * distances_.capacity() +
                  12 * namedParts_.size() + 40 * levels_.size();
    for (const LODLevel& level : levels_) {
        for (const GeometryChunk* chunk : level.chunks) {
            size += static_cast<size_t>(chunk->GetStride()) * size_t(chunk->GetVertexCount()) +
                    2 * size_t(chunk->GetIndexCount());
        }
    }
    if (boneTable_.empty()) return size;
    const std::vector<LODInfluenceList>& first = boneTable_.front().levelInfluences;
    size += 68 + 4 * first.capacity();
    for (const LODInfluenceList& list : first) {
        size += 8 + 12 * list.groups.size();
        for (const InfluenceGroup& group : list.groups)
            size += 20 * group.entries.size();
    }
    return size;
}

} // namespace Kiv
