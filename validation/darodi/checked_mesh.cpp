// Loading a checked mesh and its animations (checked_mesh.h): the load step resolves the
// resource and builds the instance, then copies the attachment names and checks the
// materials' textures (checked_mesh_materials.cpp).
#include "validation/darodi/checked_mesh.h"
#include "foundation/soup/chunk.h"

#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/finding_format.h"
#include "validation/darodi/mesh_shown_names.h"
#include "validation/darodi/report.h"

namespace DAROdi {

// An error about the context when there is one, else a subjectless one.
void ReportAboutContext(Container* context, const Kiv::PString& text) {
    // Without a context the finding is still reported, but without a subject.
    if (context)
        Report::ErrorInContainer(context, text);
    else
        Report::Error(text);
}

namespace {

// Traces are written only when there is a context and an error handler; otherwise nothing happens.
void TraceAboutContext(Container* context, const char* key) {
    if (!context) return;
    if (ErrorHandler* handler = ErrorHandler::Instance())
        handler->Trace(FormatFinding(key), context);
}

} // namespace

CheckedMesh::~CheckedMesh() = default;

// The name and context are stored before the engine runs, because the engine calls back into
// `RunLoadStep`, which reads them. Without an engine the load fails without a finding.
bool CheckedMesh::Load(const Kiv::PString& path, Container* context) {
    meshName_ = path;
    reportContext_ = context;
    MeshCheckEngine* engine = GetMeshCheckEngine();
    return engine && engine->RunLoad(*this, meshName_, lod_, context);
}

bool CheckedMesh::RunLoadStep() {
    MeshCheckEngine* engine = GetMeshCheckEngine();
    return engine && LoadStep(*engine);
}

bool CheckedMesh::RunAnimationStep() {
    return LoadAnimationStep();
}

bool CheckedMesh::HasParticle(const Kiv::PString& name) const {
    return instance_ && instance_->HasParticle(name);
}

bool CheckedMesh::LoadStep(MeshCheckEngine& engine) {
    // The working name is reset from the mesh name at each load step.
    workingName_ = meshName_;
    if (!BuildInstance(engine)) return false;
    // `BuildInstance` can succeed without an instance for a progressive mesh; attachments and
    // materials are then skipped.
    if (!instance_) return true; // a progressive mesh: found, nothing built
    attachments_ = instance_->GetAttachmentNames();
    LoadMaterials(engine);
    return true;
}

bool CheckedMesh::BuildInstance(MeshCheckEngine& engine) {
    const DataManager& manager = DataManager::Instance();
    // The resource is looked up by the lower-cased name.
    std::unique_ptr<MeshCheckResource> resource = engine.GetResource(meshName_.ToLower());
    const MeshResourceKind kind = resource ? resource->GetKind() : MeshResourceKind::kNone;
    const bool found = kind != MeshResourceKind::kNone;
    // Without a level of detail, a progressive resource counts as found, and nothing is built for
    // it.
    if (!lod_ && kind == MeshResourceKind::kProgressive) return true;
    if (!found || (!lod_ && kind != MeshResourceKind::kGeometry)) {
        // A resource that exists but has the wrong kind is always reported. A missing one is
        // reported only with a context and while `aliasFlag` is clear.
        const bool reportMissing = reportContext_ && !manager.aliasFlag;
        if (found || reportMissing) {
            const std::string shown = ShownPath(meshName_.View());
            ReportAboutContext(reportContext_, FormatFinding("$tet_mesh_load_mesh", shown));
        }
        return false;
    }
    const std::string shortName = ShownPath(meshName_.View());
    // A non-zero result of `Lock` counts as failure; nothing is created, so there is nothing to
    // unlock.
    if (resource->Lock() != 0) {
        if (reportContext_)
            Report::ErrorInContainer(reportContext_,
                                     FormatFinding("$tet_mesh_initialise_mesh", shortName));
        return false;
    }
    instance_ = resource->CreateInstance(lod_);
    // The resource is unlocked as soon as the instance is created, whether or not creation
    // succeeded.
    resource->Unlock();
    if (!instance_) {
        if (reportContext_)
            Report::ErrorInContainer(reportContext_,
                                     FormatFinding("$tet_mesh_initialise_mesh", shortName));
        return false;
    }
    // Set only here, on a built instance. `LoadAnimationStep` refuses to run without it.
    loaded_ = true;
    TraceAboutContext(reportContext_, "$tet_mesh_successfulmesh");
    return true;
}

bool CheckedMesh::LoadAnimation(const Kiv::PString& path) {
    animationName_ = path;
    MeshCheckEngine* engine = GetMeshCheckEngine();
    // Without an engine the animation step runs directly instead of through the engine.
    if (!engine) return LoadAnimationStep();
    return engine->RunAnimationLoad(*this, instance_.get(), animationName_);
}

bool CheckedMesh::LoadAnimationStep() {
    // The finding names the animation, not the mesh, since the mesh was never loaded.
    if (!loaded_) {
        ReportAboutContext(reportContext_, FormatFinding("$tet_mesh_animationfailedmesh",
                                                         ShownPath(animationName_.View())));
        return false;
    }
    const Kiv::PString name = animationName_.ToLower();
    const int32_t result = instance_->AddAnimation(name);
    // Only results 2, 3 and 4 are mapped to findings; any other result is taken as added.
    const char* key = result == 2   ? "$tet_mesh_animationfailedskeleton"
                      : result == 3 ? "$tet_mesh_animationfailedres"
                      : result == 4 ? "$tet_mesh_animationfailedobserver"
                                    : nullptr;
    if (key) {
        ReportAboutContext(reportContext_, FormatFinding(key, ShownPath(name.View())));
        return false;
    }
    // The name is kept lower-cased, as it was passed to `AddAnimation`.
    animationNames_.push_back(name);
    TraceAboutContext(reportContext_, "$tet_mesh_successfulanimation");
    return true;
}

} // namespace DAROdi
