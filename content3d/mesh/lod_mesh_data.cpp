// LODMeshData: its load step, its answers from the LOD instance and definition, and the
// order in which it lets them go.
#include "content3d/mesh/lod_mesh_data.h"

#include "content3d/mesh/lod_mesh_instances.h"

namespace Kiv {

namespace {

// A function-local static holding the one step that every LODMeshData shares. It stays null until
// SetLODStep is called.
LODMeshData::LODStep& InstalledStep() {
    static LODMeshData::LODStep step = nullptr;
    return step;
}

} // namespace

void LODMeshData::SetLODStep(LODStep step) {
    InstalledStep() = step;
}

LODMeshData::~LODMeshData() {
    if (!lodInstance) return;
    // The instance is unlinked from its parent before it is deleted. The instance field is cleared
    // when it holds the same pointer, so nothing is left pointing at the deleted object.
    if (Particle* parent = lodInstance->GetParent()) parent->RemoveChild(lodInstance);
    if (instance == lodInstance) instance = nullptr;
    delete lodInstance;
    lodInstance = nullptr;
}

void LODMeshData::RunLoadStep(bool* success) {
    // With no step installed, success is left as it is.
    if (InstalledStep()) InstalledStep()(*this, success);
}

KodrinIndexedMeshInstance* LODMeshData::GetMeshInstance() const {
    return lodInstance;
}

const Vector3* LODMeshData::GetOrigin() const {
    return lodDefinition ? &lodDefinition->GetPosition() : nullptr;
}

uint32_t LODMeshData::GetFaceCount() const {
    return lodInstance ? lodInstance->GetFaceCount() : 0;
}

void LODMeshData::UpdateLighting(Display& display, Viewport* viewport, const Matrix4& matrix,
                                 bool force) {
    if (!lodInstance) return;
    lodInstance->UpdateLighting(display, viewport, matrix, force);
    // After the update, the instance is marked for lighting updates.
    lodInstance->SetUpdateLighting(true);
}

} // namespace Kiv
