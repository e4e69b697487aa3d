// Mesh instances: filling from a definition, the shared and private chunk and material
// arrays, the skeleton copy, copies of an instance, scale and bounds.
#include "content3d/mesh/indexed_mesh_instance.h"

#include "content3d/mesh/geometry_base_resource.h"
#include "engine/reference_point.h"
#include "engine/render_kernel.h"

namespace Kiv {

// Both arrays start empty but allocated, so chunks_ and materials_ can be dereferenced before any
// chunk set is given. chunkCount_ stays zero until SetChunkSet.
KodrinIndexedMeshInstance::KodrinIndexedMeshInstance(RenderKernel* kernel)
    : renderKernel_(kernel), chunks_(std::make_shared<ReferenceArray<GeometryChunk>>()),
      materials_(std::make_shared<ReferenceArray<Material>>()) {}

KodrinIndexedMeshInstance::~KodrinIndexedMeshInstance() {
    // Passing null unlocks and releases the held resource, if there is one, and leaves none held.
    SetResource(nullptr);
    // Reference points, attachment points and the skeleton copy hung below the instance are
    // deleted here along with it.
    DeleteSubtree();
}

// Detaches the last direct child, then deletes it and everything below it with an explicit stack
// rather than recursion. Each particle's children are pushed before the particle is deleted, so
// none is read after being freed. The outer loop ends because every pass removes one direct child.
void KodrinIndexedMeshInstance::DeleteSubtree() {
    while (!GetChildren().empty()) {
        Particle* child = GetChildren().back();
        std::vector<Particle*> pending{child};
        // Detaching first keeps the instance's child list free of freed pointers while the subtree
        // is deleted.
        RemoveChild(child);
        while (!pending.empty()) {
            Particle* next = pending.back();
            pending.pop_back();
            for (Particle* below : next->GetChildren())
                pending.push_back(below);
            delete next;
        }
    }
}

// With no definition, nothing is touched, not even the held resource. The chunk set is filled
// first because ChunkMaterialNames reads chunkCount_. chunkBones_ then gets one entry per chunk,
// null where no bone matches. Without a skeleton root, chunkBones_ is left as it was.
bool KodrinIndexedMeshInstance::InitFromResource(KodrinGeometryBaseResource& resource) {
    const KodrinIndexedMeshDefinition* definition = resource.GetDefinition();
    if (!definition) return false;
    SetResource(&resource);
    InitFromDefinition(*definition);
    if (const ParticleBone* root = definition->GetSkeletonRoot()) {
        chunkBones_ = FindChunkBones(AddSkeletonClone(root), ChunkMaterialNames(*definition));
    }
    definition->AddAttachmentPoints(*this);
    return true;
}

// The new resource is referenced and locked before the old one is unlocked and released. Passing
// the resource already held therefore never lets its count drop in between.
void KodrinIndexedMeshInstance::SetResource(KodrinGeometryBaseResource* resource) {
    if (resource) {
        resource->AddReference();
        resource->Lock();
    }
    if (resource_) {
        resource_->Unlock();
        resource_->Release();
    }
    resource_ = resource;
}

// The arrays are shared first. PrepareSoftwareSkinnedChunks then gives this instance private
// copies of only the chunks it will rewrite.
void KodrinIndexedMeshInstance::InitFromDefinition(const KodrinIndexedMeshDefinition& definition) {
    SetChunkSet(definition.GetChunkCount(), MakeSharedArray(definition.GetChunkArray()),
                MakeSharedArray(definition.GetMaterialArray()));
    InitCommonFromDefinition(definition);
    PrepareSoftwareSkinnedChunks();
}

void KodrinIndexedMeshInstance::InitCommonFromDefinition(
    const KodrinIndexedMeshDefinition& definition) {
    textureDensity_ = definition.GetTextureDensity();
    boundsMax_ = definition.GetBoundsMax();
    boundsMin_ = definition.GetBoundsMin();
    orientedBox_ = definition.GetOrientedBox();
    AddReferencePoints(definition);
    SetName(definition.GetFileName());
    // Runs after the bounds are set, since the bounding volume is fitted to them.
    UpdateBoundingVolume();
}

void KodrinIndexedMeshInstance::AddReferencePoints(const KodrinIndexedMeshDefinition& definition) {
    for (const MeshAttachment& attachment : definition.GetAttachments()) {
        const std::string_view name = attachment.name.View();
        // Only attachments whose name begins with p or P become reference points. Empty names are
        // skipped before name[0] is read.
        if (name.empty() || (name[0] != 'p' && name[0] != 'P')) continue;
        const auto [kind, subName] = ReferencePoint::GetSubNames(attachment.name);
        AddChild(new ReferencePoint(kind, subName, attachment.position,
                                    Matrix3ToQuaternion(attachment.rotation)));
    }
}

void KodrinIndexedMeshInstance::SetChunkSet(uint32_t count,
                                            SharedReferenceArray<GeometryChunk> chunks,
                                            SharedReferenceArray<Material> materials) {
    chunks_ = std::move(chunks);
    materials_ = std::move(materials);
    // chunkCount_ is the smallest of count and the two array sizes, so any index below it is valid
    // in both arrays. For example, count 5 with 4 chunks and 3 materials gives 3.
    const size_t held = chunks_->size() < materials_->size() ? chunks_->size() : materials_->size();
    chunkCount_ = count < held ? count : static_cast<uint32_t>(held);
}

Display* KodrinIndexedMeshInstance::GetDisplay() const {
    return renderKernel_ ? renderKernel_->GetDisplay() : nullptr;
}

bool KodrinIndexedMeshInstance::PrepareChunk(GeometryChunk& chunk) const {
    return chunk.CreateDisplayBuffers(GetDisplay(), true);
}

// The chunk array is copied once, at the first flagged chunk, and only then is each flagged chunk
// cloned into it. This way Replace never reaches an array another instance still holds. With no
// flagged chunk, both arrays stay shared.
void KodrinIndexedMeshInstance::PrepareSoftwareSkinnedChunks() {
    bool arrayMade = false;
    for (uint32_t i = 0; i < chunkCount_; ++i) {
        if (((*chunks_)[i]->GetFlags() & GeometryChunk::kSoftwareSkinned) == 0) continue;
        if (!arrayMade) MakeChunkArrayUnique();
        arrayMade = true;
        MakeChunkUnique(i);
        PrepareChunk(*(*chunks_)[i]);
    }
}

void KodrinIndexedMeshInstance::MakeChunkArrayUnique() {
    // Makes a new array object with the same elements, so later Replace calls on it leave other
    // holders of the old array as they were.
    chunks_ = std::make_shared<ReferenceArray<GeometryChunk>>(*chunks_);
}

void KodrinIndexedMeshInstance::MakeMaterialArrayUnique() {
    materials_ = std::make_shared<ReferenceArray<Material>>(*materials_);
}

void KodrinIndexedMeshInstance::MakeChunkUnique(uint32_t i) {
    // Indices at or past chunkCount_ are ignored, as in MakeMaterialUnique, which also skips a
    // null material.
    if (i >= chunkCount_) return;
    chunks_->Replace(i, (*chunks_)[i]->Clone());
}

void KodrinIndexedMeshInstance::MakeMaterialUnique(uint32_t i) {
    if (i >= chunkCount_ || !(*materials_)[i]) return;
    materials_->Replace(i, (*materials_)[i]->Clone());
}

// The clone becomes a child, so DeleteSubtree frees it with the instance.
ParticleBone* KodrinIndexedMeshInstance::AddSkeletonClone(const ParticleBone* root) {
    if (!root) return nullptr;
    ParticleBone* clone = root->CloneTree();
    AddChild(clone);
    ParticleStructure::SetSkeleton(clone);
    return clone;
}

std::vector<PString>
KodrinIndexedMeshInstance::ChunkMaterialNames(const KodrinIndexedMeshDefinition& definition) const {
    std::vector<PString> names;
    for (uint32_t i = 0; i < chunkCount_; ++i)
        names.push_back(definition.GetChunkMaterialName(i));
    return names;
}

// The result has one entry per name, in the same order. An entry is null without a skeleton, for
// an empty name, or when FindByName finds nothing.
std::vector<Particle*>
KodrinIndexedMeshInstance::FindChunkBones(Particle* skeleton, const std::vector<PString>& names) {
    std::vector<Particle*> bones;
    for (const PString& name : names) {
        bones.push_back(skeleton && !name.IsEmpty() ? skeleton->FindByName(name) : nullptr);
    }
    return bones;
}

Particle* KodrinIndexedMeshInstance::FindBelow(const PString& name) const {
    // Children are searched in order, each through its whole subtree, and the first match wins.
    for (Particle* child : GetChildren()) {
        if (Particle* found = child->FindByName(name)) return found;
    }
    return nullptr;
}

Particle* KodrinIndexedMeshInstance::CreateInstance() const {
    auto* copy = new KodrinIndexedMeshInstance(renderKernel_);
    copy->CopyFrom(*this);
    return copy;
}

// The arrays are shared with the source, not copied; PrepareSoftwareSkinnedChunks then clones the
// software-skinned chunks again for the copy. The resource gets its own reference and lock. Bones
// are matched by name in the new skeleton clone, keeping chunkBones_ index for index with the
// source. This expects a fresh instance whose chunkBones_ is empty.
void KodrinIndexedMeshInstance::CopyFrom(const KodrinIndexedMeshInstance& source) {
    LightTarget::InitInstance(source);
    SetName(source.GetName());
    SetFlags(source.GetFlags());
    opacity_ = source.opacity_;
    scale_ = source.scale_;
    chunkCount_ = source.chunkCount_;
    chunks_ = source.chunks_;
    materials_ = source.materials_;
    boundsMax_ = source.boundsMax_;
    boundsMin_ = source.boundsMin_;
    orientedBox_ = source.orientedBox_;
    textureDensity_ = source.textureDensity_;
    scaled_ = source.scaled_;
    SetResource(source.resource_);
    // The bounds and scale are copied above, so the recomputed volume matches the source's.
    UpdateBoundingVolume();
    PrepareSoftwareSkinnedChunks();
    if (const ParticleBone* skeleton = source.GetSkeletonChild()) {
        ParticleBone* clone = AddSkeletonClone(skeleton);
        // Only the chunks that had a bone in the source look for one in the copy.
        for (const Particle* bone : source.chunkBones_) {
            chunkBones_.push_back(bone && clone ? clone->FindByName(bone->GetName()) : nullptr);
        }
    }
    // The skeleton copy holds bones only: the named points are made again.
    if (const KodrinIndexedMeshDefinition* definition =
            resource_ ? resource_->GetDefinition() : nullptr) {
        AddReferencePoints(*definition);
        definition->AddAttachmentPoints(*this);
    }
}

const ParticleBone* KodrinIndexedMeshInstance::GetSkeletonChild() const {
    // Only direct children are checked, and the first bone-typed one is returned.
    for (const Particle* child : GetChildren()) {
        if (child->GetTypeId() == ParticleBone::kTypeId)
            return static_cast<const ParticleBone*>(child);
    }
    return nullptr;
}

void KodrinIndexedMeshInstance::SetScale(const Vector3& scale) {
    StoreScale(scale);
    UpdateBoundingVolume();
}

void KodrinIndexedMeshInstance::StoreScale(const Vector3& scale) {
    scale_ = scale;
    // Any component other than exactly 1 marks the instance as scaled.
    scaled_ = !(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f);
}

// The box is fitted to the two corners; when scaled, its half extents are multiplied per axis by
// the scale, but its centre is not. For example, half extents (1, 2, 2) with scale (2, 1, 0.5)
// become (2, 2, 1).
void KodrinIndexedMeshInstance::UpdateBoundingVolume() {
    const Vector3 corners[] = {boundsMin_, boundsMax_};
    OrientedBox box = OrientedBox::Fit(corners);
    if (scaled_) {
        box.halfExtents = {box.halfExtents.x * scale_.x, box.halfExtents.y * scale_.y,
                           box.halfExtents.z * scale_.z};
    }
    SetBoundingVolume(box);
}

// Sums the primitive counts of the first chunkCount_ chunks, each cast to uint32_t, into a
// uint32_t total.
uint32_t KodrinIndexedMeshInstance::GetFaceCount() const {
    uint32_t faces = 0;
    for (uint32_t i = 0; i < chunkCount_; ++i)
        faces += static_cast<uint32_t>((*chunks_)[i]->GetPrimitiveCount());
    return faces;
}

} // namespace Kiv
