// A mesh instance over content3d's mesh data (content3d_mesh_instance.h).
#include "validation/darodi/content3d_mesh_instance.h"

#include "content3d/mesh/geometry_base_resource.h"
#include "content3d/mesh/lod_mesh_data.h"
#include "content3d/mesh/lod_mesh_instances.h"
#include "content3d/mesh/mesh_paths.h"
#include "engine/material.h"
#include "engine/resource_database.h"

namespace DAROdi {
namespace {

// The texture slots a material may hold.
constexpr int kTextureSlots = 16;
// Particle flag bit 1: the mesh is the one shown.
constexpr uint32_t kShownFlag = 1u << 1;

// The animator's answers.
constexpr int32_t kAnimationAdded = 0;
// AddAnimation's refusals: kAnimationNoSkeleton when the definition has no skeleton root, and
// kAnimationNoResource when the name is not in the resource's database.
constexpr int32_t kAnimationNoSkeleton = 2;
constexpr int32_t kAnimationNoResource = 3;

// Null when the mesh's instance is not a LOD instance.
Kiv::KodrinIndexedMeshLODInstance* LODInstanceOf(const Kiv::MeshData& mesh) {
    return dynamic_cast<Kiv::KodrinIndexedMeshLODInstance*>(mesh.GetMeshInstance());
}

// The materials a mesh draws with. A LOD definition's own material list holds only its
// last distance level's; its materials are every level's, in level order, so each level's
// textures are checked.
std::vector<const Kiv::Material*> MaterialsOf(const Kiv::KodrinIndexedMeshDefinition& definition) {
    // Example: levels holding [a, b] and [c] give [a, b, c]. A definition that is not LOD returns
    // its own material array.
    const auto* lod = dynamic_cast<const Kiv::KodrinIndexedMeshLODDefinition*>(&definition);
    if (!lod) return {definition.GetMaterialArray().begin(), definition.GetMaterialArray().end()};
    std::vector<const Kiv::Material*> materials;
    for (const Kiv::LODLevel& level : lod->GetLevels())
        materials.insert(materials.end(), level.materials.begin(), level.materials.end());
    return materials;
}

} // namespace

Content3DMeshInstance::Content3DMeshInstance(Kiv::KodrinGeometryBaseResource& resource,
                                             Kiv::KodrinIndexedMeshInstance& meshInstance,
                                             std::unique_ptr<Kiv::MeshData> particle)
    : resource_(resource),
      particle_(particle ? std::move(particle) : std::make_unique<Kiv::MeshData>()) {
    // This adds a reference that the destructor releases, separate from the one the resource
    // wrapper holds.
    resource_.AddReference();
    particle_->AddChild(&meshInstance);
    auto* lodMesh = dynamic_cast<Kiv::LODMeshData*>(particle_.get());
    auto* lodInstance = dynamic_cast<Kiv::KodrinIndexedMeshLODInstance*>(&meshInstance);
    // Only a LOD object paired with a LOD instance fills the LOD fields. Any other pairing uses
    // the plain fields. The static_cast takes the definition to be a LOD one whenever the instance
    // is.
    if (lodMesh && lodInstance) {
        lodMesh->lodInstance = lodInstance;
        lodMesh->lodDefinition =
            static_cast<Kiv::KodrinIndexedMeshLODDefinition*>(resource_.GetDefinition());
    } else {
        particle_->instance = &meshInstance;
        particle_->definition = resource_.GetDefinition();
    }
    const Kiv::KodrinIndexedMeshDefinition& definition = *particle_->GetDefinition();
    Kiv::MeshData::CopyAttachments(definition, *particle_);
    Kiv::MeshData::CollectBones(definition, particle_->bones);
    // Marked loaded only after the attachments and bones have been copied from the definition.
    particle_->loaded = true;
}

Content3DMeshInstance::~Content3DMeshInstance() {
    // The scene object, with the engine instance below it, goes before the resource's reference is
    // given back.
    particle_.reset();
    resource_.Release();
}

std::vector<Kiv::PString> Content3DMeshInstance::GetAttachmentNames() const {
    std::vector<Kiv::PString> names;
    for (const Kiv::MeshAttachment& attachment : particle_->GetAttachments())
        names.push_back(attachment.name);
    return names;
}

int32_t Content3DMeshInstance::GetLevelCount() const {
    const Kiv::KodrinIndexedMeshLODInstance* lod = LODInstanceOf(*particle_);
    // A mesh that is not LOD counts as one level.
    return lod ? static_cast<int32_t>(lod->GetLevelCount()) : 1;
}

void Content3DMeshInstance::SelectLevel(int32_t level) {
    if (Kiv::KodrinIndexedMeshLODInstance* lod = LODInstanceOf(*particle_))
        if (level >= 0) lod->SelectLevel(static_cast<uint32_t>(level));
}

int32_t Content3DMeshInstance::GetFaceCount() const {
    return static_cast<int32_t>(particle_->GetFaceCount());
}

std::vector<Kiv::String> Content3DMeshInstance::GetFailedTextures() const {
    std::vector<Kiv::String> paths;
    for (const Kiv::TextureDef& texture : particle_->GetDefinition()->GetFailedTextures())
        if (texture.failure != Kiv::kMaterialNoSlot)
            paths.emplace_back(Kiv::PlaceInResourceFolder(&resource_, texture.file).View());
    return paths;
}

std::vector<std::pair<Kiv::String, int32_t>> Content3DMeshInstance::GetMisplacedTextures() const {
    std::vector<std::pair<Kiv::String, int32_t>> misplaced;
    for (const Kiv::TextureDef& texture : particle_->GetDefinition()->GetFailedTextures())
        if (texture.failure == Kiv::kMaterialNoSlot)
            misplaced.emplace_back(Kiv::PlaceInResourceFolder(&resource_, texture.file).View(),
                                   static_cast<int32_t>(texture.slot));
    return misplaced;
}

std::vector<std::vector<Kiv::String>> Content3DMeshInstance::GetMaterialTextureNames() const {
    std::vector<std::vector<Kiv::String>> materials;
    for (const Kiv::Material* material : MaterialsOf(*particle_->GetDefinition())) {
        // One list per material, even for a null material, which gives an empty list. Index i
        // therefore matches MaterialsOf's order.
        std::vector<Kiv::String>& names = materials.emplace_back();
        if (!material) continue;
        // Slots 0 to 15 are checked and empty slots skipped, so a name's position in the list is
        // not its slot.
        for (int slot = 0; slot < kTextureSlots; ++slot)
            if (const Kiv::Material::TextureDefinition* texture =
                    material->GetTextureDefinition(slot))
                names.emplace_back(texture->name.View());
    }
    return materials;
}

bool Content3DMeshInstance::HasParticle(const Kiv::PString& name) const {
    return particle_->GetMeshInstance()->FindByName(name) != nullptr;
}

int32_t Content3DMeshInstance::AddAnimation(const Kiv::PString& name) {
    if (!particle_->GetDefinition()->GetSkeletonRoot()) return kAnimationNoSkeleton;
    const Kiv::ResourceDatabase* database = resource_.GetDatabase();
    if (!database || !database->Exists(name.c_str())) return kAnimationNoResource;
    // Only the name is queued on the mesh object; nothing is loaded here.
    particle_->animationNames.push_back(name);
    return kAnimationAdded;
}

void Content3DMeshInstance::AddLight(Kiv::DisplayLight* light) {
    Kiv::KodrinIndexedMeshInstance* instance = particle_->GetMeshInstance();
    // A null light leaves the instance unlit. Otherwise it is added and lighting is marked for
    // update.
    if (!light) return;
    instance->AddLight(light);
    instance->SetUpdateLighting(true);
}

void Content3DMeshInstance::SetShown(bool shown) {
    const uint32_t flags = particle_->GetFlags();
    // Only bit 1 changes. Example: flags 0b101 shown give 0b111, and 0b111 hidden give 0b101.
    particle_->SetFlags(shown ? flags | kShownFlag : flags & ~kShownFlag);
}

} // namespace DAROdi
