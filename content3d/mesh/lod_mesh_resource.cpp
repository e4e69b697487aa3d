// Loading, completing and measuring the LOD mesh resource, in both of its forms.
#include "content3d/mesh/lod_mesh_resource.h"

#include "engine/display.h"
#include "engine/material.h"
#include "engine/render_kernel.h"
#include "engine/texture.h"

namespace Kiv {

// lastResult_ is reset first; with no kernel the load fails while it still reads RES_OK. The new
// definition replaces definition_ only on RES_OK, otherwise it is destroyed on return.
bool KodrinIndexedMeshLODResource::Load(const char* name) {
    ClearFailedMaterialNames();
    lastResult_ = RES_OK;
    RenderKernel* kernel = GetRenderKernel();
    if (!kernel) return false;
    if (!kernel->GetMaterialManager()) {
        lastResult_ = RES_NO_MATERIAL_MANAGER;
        return false;
    }
    auto definition = std::make_unique<KodrinIndexedMeshLODDefinition>(loaderSettings_);
    // OpenFile must succeed before LoadBinary, which reads the file it opened.
    lastResult_ = definition->OpenFile(*this, name);
    if (lastResult_ != RES_OK) return false;
    Display* display = kernel->GetDisplay();
    lastResult_ = definition->LoadBinary(display, kernel->GetMaterialManager(), this, name,
                                         display->GetDefaultVertexColor());
    if (lastResult_ == RES_OK) definition_ = std::move(definition);
    return lastResult_ == RES_OK;
}

// The same steps as Load without OpenFile: the text is parsed directly, with the resource's name
// as the definition's path.
bool KodrinIndexedMeshLODResource::LoadTxt(std::string_view text) {
    ClearFailedMaterialNames();
    lastResult_ = RES_OK;
    RenderKernel* kernel = GetRenderKernel();
    if (!kernel) return false;
    if (!kernel->GetMaterialManager()) {
        lastResult_ = RES_NO_MATERIAL_MANAGER;
        return false;
    }
    auto definition = std::make_unique<KodrinIndexedMeshLODDefinition>(loaderSettings_);
    Display* display = kernel->GetDisplay();
    lastResult_ = definition->ParseText(display, kernel->GetMaterialManager(), this, text,
                                        GetName().c_str(), display->GetDefaultVertexColor());
    if (lastResult_ == RES_OK) definition_ = std::move(definition);
    return lastResult_ == RES_OK;
}

bool KodrinIndexedMeshLODResource::LoadComplete() {
    if (KodrinIndexedMeshLODDefinition* lod = GetLODDefinition()) {
        // Without a kernel the definition receives a null display; the base LoadComplete runs
        // after it either way.
        lod->ShareLevelMaterials(GetRenderKernel() ? GetRenderKernel()->GetDisplay() : nullptr);
    }
    return Resource::LoadComplete();
}

// Levels' materials are concatenated in level order; one shared by two levels appears twice.
std::vector<Material*> KodrinIndexedMeshLODResource::AllLevelMaterials() const {
    std::vector<Material*> materials;
    if (const KodrinIndexedMeshLODDefinition* lod = GetLODDefinition()) {
        for (const LODLevel& level : lod->GetLevels()) {
            materials.insert(materials.end(), level.materials.begin(), level.materials.end());
        }
    }
    return materials;
}

// Stops at the first material whose textures fail to load, after the base resource has loaded.
bool KodrinIndexedMeshLODResource::LoadAll() {
    if (!Resource::LoadAll()) return false;
    for (Material* material : AllLevelMaterials()) {
        if (!LoadMaterialTextures(*material)) return false;
    }
    return true;
}

int KodrinIndexedMeshLODResource::IsAllLoaded() const {
    const int engine = Resource::IsAllLoaded();
    // The base state is returned first; otherwise the first material state that is not kAllLoaded.
    if (engine != kAllLoaded) return engine;
    for (const Material* material : AllLevelMaterials()) {
        const int state = MaterialLoadState(*material);
        if (state != kAllLoaded) return state;
    }
    return kAllLoaded;
}

// Zero while no definition is held.
size_t KodrinIndexedMeshLODResource::CalculateDataSize() const {
    const KodrinIndexedMeshLODDefinition* lod = GetLODDefinition();
    return lod ? lod->CalculateDataSize() : 0;
}

} // namespace Kiv
