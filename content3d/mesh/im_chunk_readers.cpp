// The ".im" chunks around the geometry: INFO, CHNK, NINF, ATCH, INFL and SKEL with its
// BONE tree. Counts from the file are checked against the bytes left before anything is
// sized by them; influence groups name chunks by their position in the file and are mapped
// to the kept positions here, so a dropped chunk never shifts weights onto another one.
#include <cstring>

#include "content3d/mesh/indexed_mesh_definition.h"
#include "content3d/mesh/mesh_chunk_header.h"
#include "content3d/mesh/mesh_file_values.h"

namespace Kiv {

namespace {

// Smallest bytes of one record, for bounding counts.
constexpr uint64_t kMinInfluenceBytes = 4 + 4 + 12 + 36 + 4;
// A group needs at least its chunk position and entry count, 4 bytes each.
constexpr uint64_t kMinGroupBytes = 8;
// An entry is the vertex (4 bytes), the weight (4) and the offset vector (12), as ReadInfluence
// copies them.
constexpr uint64_t kEntryBytes = 20;
// An attachment needs a padded name of at least 4 bytes, a 36-byte rotation and a 12-byte
// position.
constexpr uint64_t kMinAttachmentBytes = 4 + 36 + 12;
// A child bone needs its 12-byte header, a name of at least 4 bytes, a 12-byte position, a 16-byte
// quaternion and its 4-byte child count.
constexpr uint64_t kMinBoneBytes = 12 + 4 + 12 + 16 + 4;
constexpr uint64_t kChunkHeaderBytes = 12;

} // namespace

int KodrinIndexedMeshDefinition::ReadInfo() {
    MeshChunkHeader header;
    if (!header.Read(file_, "INFO")) return RES_FILE_FORMAT_ERROR;
    // Only INFO versions 100 to 104 are read.
    if (header.version < 100 || header.version > 104) return RES_FILE_VERSION_ERROR;
    position_ = ReadVector3(file_);
    orientation_ = ReadQuaternion(file_);
    chunkCount_ = file_.U32();
    // Before version 102 the per-vertex weight and per-chunk bone limits keep the values they
    // already had.
    if (header.version >= 102) {
        maxWeightsPerVertex_ = file_.U32();
        maxBonesPerChunk_ = file_.U32();
    }
    // Version 104 carries 24 more bytes that are read past unused.
    if (header.version == 104) file_.Bytes(6 * 4);
    // Bounding the chunk count by 12 header bytes each keeps the reserves below from being sized
    // by a count the file cannot hold. For example, 1000 chunks need at least 12000 bytes left.
    if (!file_.Fits(chunkCount_, kChunkHeaderBytes)) return RES_FILE_FORMAT_ERROR;
    chunks_.reserve(chunkCount_);
    materials_.reserve(chunkCount_);
    return CheckRead();
}

int KodrinIndexedMeshDefinition::ReadChunk(Display*, MaterialManager* manager,
                                           KodrinGeometryBaseResource* resource, uint32_t position,
                                           uint32_t defaultColour) {
    MeshChunkHeader header;
    if (!header.Read(file_, "CHNK")) return RES_FILE_FORMAT_ERROR;
    if (header.version != 100) return RES_FILE_VERSION_ERROR;
    // A chunk that claims to end past the file is rejected before any of it is used.
    if (header.end > file_.Size()) return RES_FILE_FORMAT_ERROR;
    file_.U32();
    // The material comes first because ReadGeometry makes the chunk through GetMaterial(position).
    int result = ReadMaterial(manager, resource, position);
    if (result == RES_OK) result = ReadGeometry(resource, position, defaultColour);
    if (result != RES_OK) return result;
    // The neighbour block is optional and is only looked for while the read position is still
    // inside this chunk.
    if (file_.Position() < header.end && file_.PeekTag("NINF"))
        return ReadNeighbours(position, header.end);
    return CheckRead();
}

int KodrinIndexedMeshDefinition::ReadNeighbours(uint32_t position, uint32_t) {
    MeshChunkHeader header;
    if (!header.Read(file_, "NINF")) return RES_FILE_FORMAT_ERROR;
    if (header.version != 100) return RES_FILE_VERSION_ERROR;
    // Relies on ReadGeometry having kept the chunk at this position.
    GeometryChunk* chunk = chunks_[position];
    const uint32_t faces = static_cast<uint32_t>(chunk->GetPrimitiveCount());
    // The face count comes from the chunk already made, and each face's neighbour record is
    // checked at 12 bytes before the array is sized.
    if (!file_.Fits(faces, 12)) return RES_FILE_FORMAT_ERROR;
    std::vector<GeometryChunk::FaceNeighbors> neighbors(faces);
    for (GeometryChunk::FaceNeighbors& face : neighbors) {
        for (uint32_t& neighbour : face)
            neighbour = file_.U32();
    }
    chunk->SetFaceNeighbors(std::move(neighbors));
    return CheckRead();
}

int KodrinIndexedMeshDefinition::ReadAttachments() {
    MeshChunkHeader header;
    if (!header.Read(file_, "ATCH")) return RES_FILE_FORMAT_ERROR;
    if (header.version != 100) return RES_FILE_VERSION_ERROR;
    const uint32_t count = file_.U32();
    if (!file_.Fits(count, kMinAttachmentBytes)) return RES_FILE_FORMAT_ERROR;
    // Read into a new array first, so a failed read leaves the attachments held before untouched.
    std::vector<MeshAttachment> attachments(count);
    for (MeshAttachment& attachment : attachments) {
        attachment.name = ReadPaddedString(file_);
        attachment.rotation = ReadMatrix3(file_);
        attachment.position = ReadVector3(file_);
    }
    if (file_.Failed()) return RES_FILE_FORMAT_ERROR;
    attachments_ = std::move(attachments);
    return RES_OK;
}

int KodrinIndexedMeshDefinition::ReadInfluences() {
    MeshChunkHeader header;
    if (header.Read(file_, "SKEL")) {
        if (header.version != 100) return RES_FILE_VERSION_ERROR;
        // A SKEL block replaces any skeleton read earlier.
        ParticleBone::DeleteTree(skeletonRoot_);
        skeletonRoot_ = nullptr;
        return ReadBone(nullptr, 0);
    }
    if (!header.Read(file_, "INFL")) return RES_FILE_FORMAT_ERROR;
    if (header.version != 100) return RES_FILE_VERSION_ERROR;
    uint32_t count = file_.U32();
    // A count at or above kMaxInfluences is read as zero. The influences are then emptied, and the
    // block passes only if it ends right after the count.
    if (count >= kMaxInfluences) count = 0;
    if (!file_.Fits(count, kMinInfluenceBytes)) return RES_FILE_FORMAT_ERROR;
    std::vector<InfluenceDefinition> influences(count);
    for (InfluenceDefinition& influence : influences) {
        const int result = ReadInfluence(influence);
        if (result != RES_OK) return result;
    }
    // The influences are replaced only after every one has been read.
    influences_ = std::move(influences);
    // The block must be consumed exactly to its end.
    return file_.Position() == header.end ? RES_OK : RES_FILE_FORMAT_ERROR;
}

int KodrinIndexedMeshDefinition::ReadInfluence(InfluenceDefinition& influence) {
    influence.name = ReadPaddedString(file_);
    influence.parentName = ReadPaddedString(file_);
    influence.bindPosition = ReadVector3(file_);
    influence.bindRotation = ReadMatrix3(file_);
    const uint32_t groups = file_.U32();
    if (!file_.Fits(groups, kMinGroupBytes)) return RES_FILE_FORMAT_ERROR;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t filePosition = file_.U32();
        const uint32_t entries = file_.U32();
        if (!file_.Fits(entries, kEntryBytes)) return RES_FILE_FORMAT_ERROR;
        // keptPositions_ maps a file position to the kept chunk index, negative for a dropped
        // chunk. With file chunks 0, 1, 2 and chunk 1 dropped, the map is {0, -1, 1}, so a group
        // naming file position 2 lands on chunk 1.
        const bool kept = filePosition < keptPositions_.size() && keptPositions_[filePosition] >= 0;
        InfluenceGroup group;
        group.chunkIndex = kept ? static_cast<uint32_t>(keptPositions_[filePosition]) : 0;
        const uint32_t vertices =
            kept ? static_cast<uint32_t>(GetChunkVertexCount(group.chunkIndex)) : 0;
        // All entries are taken in one span already checked by Fits, then copied field by field.
        const std::span<const uint8_t> block = file_.Bytes(size_t{entries} * kEntryBytes);
        group.entries.reserve(entries);
        for (size_t at = 0; at < block.size(); at += kEntryBytes) {
            uint32_t vertex;
            std::memcpy(&vertex, &block[at], 4);
            // Entries naming a vertex at or past the chunk's vertex count are dropped.
            if (vertex >= vertices) continue;
            // Filled in place: an entry put together aside and copied in stalls each store.
            InfluenceEntry& entry = group.entries.emplace_back();
            entry.vertex = vertex;
            std::memcpy(&entry.weight, &block[at + 4], 4);
            std::memcpy(&entry.offset, &block[at + 8], 12);
        }
        // A group left with no entries is not kept.
        if (!group.entries.empty()) influence.groups.push_back(std::move(group));
    }
    return CheckRead();
}

int KodrinIndexedMeshDefinition::ReadBone(ParticleBone* parent, int depth) {
    // The depth limit bounds the recursion, so a deeply nested file cannot exhaust the stack.
    if (depth >= kMaxBoneDepth) return RES_FILE_FORMAT_ERROR;
    MeshChunkHeader header;
    if (!header.Read(file_, "BONE")) return RES_FILE_FORMAT_ERROR;
    const uint32_t v = header.version;
    // Only these five BONE versions are read.
    if (v != 1 && v != 20 && v != 50 && v != 100 && v != 102) return RES_FILE_VERSION_ERROR;
    auto* bone = new ParticleBone(ReadPaddedString(file_));
    const Vector3 position = ReadVector3(file_);
    bone->SetRest(position, ReadQuaternion(file_));
    // Every bone starts with a small box of 0.01 in each direction around its origin.
    bone->boxMin = {-0.01f, -0.01f, -0.01f};
    bone->boxMax = {0.01f, 0.01f, 0.01f};
    // The bone is hung in the tree before its children are read, so on a later failure the part
    // built so far stays reachable from skeletonRoot_.
    if (parent) {
        parent->AddChild(bone);
    } else {
        skeletonRoot_ = bone;
    }
    const uint32_t children = file_.U32();
    // Each announced child is bounded by the smallest bone record before recursing.
    if (!file_.Fits(children, kMinBoneBytes)) return RES_FILE_FORMAT_ERROR;
    for (uint32_t c = 0; c < children; ++c) {
        const int result = ReadBone(bone, depth + 1);
        if (result != RES_OK) return result;
    }
    return CheckRead();
}

} // namespace Kiv
