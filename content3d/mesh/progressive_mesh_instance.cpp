// The progressive mesh instance: every chunk its own, detail raised and lowered by whole
// steps of the definition (vertices, faces and index deltas).
#include "content3d/mesh/dynamic_mesh_instances.h"

#include "content3d/mesh/geometry_base_resource.h"

namespace Kiv {

bool KodrinProgressiveMeshInstance::InitFromResource(KodrinGeometryBaseResource& resource) {
    // Resources whose definition is not progressive are refused before any indexed setup runs.
    if (!dynamic_cast<const KodrinProgressiveMeshDefinition*>(resource.GetDefinition()))
        return false;
    return KodrinIndexedMeshInstance::InitFromResource(resource);
}

void KodrinProgressiveMeshInstance::InitFromDefinition(
    const KodrinIndexedMeshDefinition& definition) {
    KodrinIndexedMeshInstance::InitFromDefinition(definition);
    // definition_ is null for a plain indexed definition, and RaiseDetail and LowerDetail then do
    // nothing.
    definition_ = dynamic_cast<const KodrinProgressiveMeshDefinition*>(&definition);
    // Changing detail rewrites chunk indices and counts in place, so this instance needs chunks of
    // its own.
    MakeEveryChunkUnique();
    const size_t steps = definition_ ? definition_->GetSteps().size() : 0;
    // Starts at the last step with the full face total, as every step is counted applied; 4 steps
    // leave currentStep_ at 3, and 0 steps at 0.
    currentStep_ = steps == 0 ? 0 : static_cast<uint32_t>(steps - 1);
    ScalableDetail::Init(definition.GetFaceTotal());
}

void KodrinProgressiveMeshInstance::MakeEveryChunkUnique() {
    MakeChunkArrayUnique();
    for (uint32_t i = 0; i < GetChunkCount(); ++i) {
        MakeChunkUnique(i);
        PrepareChunk(*GetChunk(i));
    }
}

Particle* KodrinProgressiveMeshInstance::CreateInstance() const {
    auto* copy = new KodrinProgressiveMeshInstance(GetRenderKernel());
    copy->CopyFrom(*this);
    copy->CopyDetailFrom(*this);
    return copy;
}

void KodrinProgressiveMeshInstance::CopyDetailFrom(const KodrinProgressiveMeshInstance& source) {
    ScalableDetail::InitInstance(source);
    definition_ = source.definition_;
    currentStep_ = source.currentStep_;
    // The copied chunks are made unique again so later detail changes in one instance do not alter
    // the other.
    MakeEveryChunkUnique();
}

// The faces step k adds when applied, and removes when undone: the sum of facesAdded over all its
// changes.
uint32_t KodrinProgressiveMeshInstance::StepFaces(uint32_t k) const {
    const ProgressiveStep& step = definition_->GetSteps()[k];
    uint32_t faces = 0;
    for (uint32_t s = 0; s < step.chunkStepCount; ++s) {
        const ProgressiveChunkStep& chunkStep =
            definition_->GetChunkSteps()[step.firstChunkStep + s];
        for (uint32_t c = 0; c < chunkStep.changeCount; ++c) {
            faces += definition_->GetChanges()[chunkStep.firstChange + c].facesAdded;
        }
    }
    return faces;
}

// sign is +1 to apply step k and -1 to undo it; undoing subtracts exactly what applying added, so
// the two cancel when done in reverse order.
void KodrinProgressiveMeshInstance::ChangeStep(uint32_t k, int sign) {
    const ProgressiveStep& step = definition_->GetSteps()[k];
    for (uint32_t s = 0; s < step.chunkStepCount; ++s) {
        const ProgressiveChunkStep& chunkStep =
            definition_->GetChunkSteps()[step.firstChunkStep + s];
        GeometryChunk* chunk = GetChunk(chunkStep.chunk);
        if (!chunk) continue;
        uint16_t* indices = chunk->GetIndices();
        for (uint32_t c = 0; c < chunkStep.changeCount; ++c) {
            const ProgressiveChange& change = definition_->GetChanges()[chunkStep.firstChange + c];
            chunk->SetDrawnCounts(
                chunk->GetVertexCount() + sign * static_cast<int>(change.verticesAdded),
                chunk->GetPrimitiveCount() + sign * static_cast<int>(change.facesAdded));
            for (uint32_t p = 0; p < change.positionCount; ++p) {
                const int32_t position = definition_->GetPositions()[change.firstPosition + p];
                // Each listed index moves by the delta, wrapping in 16 bits; the positions were
                // checked at load to lie inside this chunk's index array.
                indices[position] =
                    static_cast<uint16_t>(indices[position] + sign * change.indexDelta);
            }
        }
    }
    const uint32_t faces = StepFaces(k);
    // The face count follows the step total; LowerDetail checks before undoing, so subtraction
    // does not underflow there.
    SetCurrentFaceCount(sign > 0 ? GetCurrentFaceCount() + faces : GetCurrentFaceCount() - faces);
}

void KodrinProgressiveMeshInstance::RaiseDetail(uint32_t target) {
    if (!definition_) return;
    const size_t steps = definition_->GetSteps().size();
    // Applies following steps until the target is reached or the last step is in, and may
    // overshoot by part of a step: at 100 faces, target 150, steps adding 40 then 30 both apply,
    // ending at 170.
    while (GetCurrentFaceCount() < target && currentStep_ + 1 < steps) {
        ++currentStep_;
        ChangeStep(currentStep_, 1);
    }
}

void KodrinProgressiveMeshInstance::LowerDetail(uint32_t target) {
    if (!definition_) return;
    // Step 0 is never undone.
    while (GetCurrentFaceCount() > target && currentStep_ > 0) {
        const uint32_t faces = StepFaces(currentStep_);
        // A step is undone only if the faces left stay at or above target: at 170 with target 120,
        // undoing 30 gives 140, then undoing 40 would give 100 < 120, so it stops at 140.
        if (faces > GetCurrentFaceCount() || GetCurrentFaceCount() - faces < target) return;
        ChangeStep(currentStep_, -1);
        --currentStep_;
    }
}

} // namespace Kiv
