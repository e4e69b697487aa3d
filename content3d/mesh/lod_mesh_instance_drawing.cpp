// LOD mesh instances in the engine's passes: the cull that picks the drawn level, drawing
// it, lighting per level and opacity over the distance levels.
#include "content3d/mesh/lod_mesh_instances.h"

#include "engine/view_point.h"

namespace Kiv {

// The smallest of chunkCount and the two array sizes, so drawing never reads past either array: a
// count of 4 with 4 chunks and 3 materials gives 3.
uint32_t KodrinIndexedMeshLODInstance::HeldChunks(const LODLevel& level) {
    size_t held = level.chunkCount;
    if (level.chunks.size() < held) held = level.chunks.size();
    if (level.materials.size() < held) held = level.materials.size();
    return static_cast<uint32_t>(held);
}

// The world matrix is set before the bounding sphere is read; the sphere is widened by
// kCullRadiusMargin before FindLOD measures the distance.
void KodrinIndexedMeshLODInstance::Cull(ViewPoint& viewpoint, const Matrix4& matrix) {
    SetWorldMatrix(matrix);
    BoundingSphere sphere = GetBoundingSphere();
    sphere.radius += kCullRadiusMargin;
    const float distance = FindLOD(sphere, viewpoint.GetCameraPosition());
    // Each culled attachment gets kCulledFlag when the distance passes attachmentCutOff_ and loses
    // it otherwise: a cut-off of 50 at distance 60 sets it, at 40 clears it. This happens before
    // Particle::Cull runs.
    for (Particle* attachment : culledAttachments_) {
        const uint32_t flags = attachment->GetFlags();
        attachment->SetFlags(attachmentCutOff_ < distance ? flags | kCulledFlag
                                                          : flags & ~kCulledFlag);
    }
    Particle::Cull(viewpoint, matrix);
    // An opacity of zero or below, or NaN, sets the last culled frame to 0 before the visit check.
    if (!(opacity_ > 0.0f)) SetLastCulledFrame(0);
    if (!WasVisited(viewpoint.GetFrameNumber())) return;
    // A picked index beyond the table falls back to level 0; a locked level is kept as set.
    if (!levelLocked_) drawLevel_ = FindLODIndex(distance);
    if (drawLevel_ >= levels_.size()) drawLevel_ = 0;
    // When renderCutOff_ exceeds the last distance the instance is not queued and its materials
    // are not activated, though drawLevel_ has already been updated.
    if (renderCutOff_ > GetLastDistance()) return;
    for (Material* material : levels_[drawLevel_].materials) {
        if (material) material->Activate(-1);
    }
    viewpoint.AddParticle(this);
    StoreMatrix(matrix);
}

void KodrinIndexedMeshLODInstance::Render(Display& display, Viewport* viewport,
                                          const Matrix4& matrix) {
    if (drawLevel_ >= levels_.size()) return;
    const Matrix4 drawn = ScaledMatrix(matrix);
    // The drawn level is lit, unforced, before drawing, so it is computed once per level until
    // SetUpdateLighting marks the levels again.
    UpdateLevelLighting(display, viewport, drawn, drawLevel_, false);
    const LODLevel& level = levels_[drawLevel_];
    DrawChunks(display, viewport, drawn, HeldChunks(level), level.chunks.data(),
               level.materials.data(), level.chunkBones);
}

void KodrinIndexedMeshLODInstance::RenderTriangles(Display& display, Viewport*, bool lighting) {
    if (drawLevel_ >= levels_.size()) return;
    const LODLevel& level = levels_[drawLevel_];
    RenderChunkSet(display, lighting, HeldChunks(level), level.chunks.data(),
                   level.materials.data());
}

// A pending level is lit and cleared and levelsToLight_ counts down; with 3 levels, the third
// first lighting brings it to 0 and switches LightTarget's update off. force relights a level that
// is not pending without touching the count.
void KodrinIndexedMeshLODInstance::UpdateLevelLighting(Display&, Viewport*, const Matrix4&,
                                                       uint32_t index, bool force) {
    if (index >= levels_.size() || index >= levelNeedsLighting_.size()) return;
    const LODLevel& level = levels_[index];
    if (levelNeedsLighting_[index] != 0) {
        CalculateLighting(HeldChunks(level), level.chunks.data(), level.materials.data());
        levelNeedsLighting_[index] = 0;
        if (levelsToLight_ > 0 && --levelsToLight_ == 0) LightTarget::SetUpdateLighting(false);
    } else if (force) {
        CalculateLighting(HeldChunks(level), level.chunks.data(), level.materials.data());
    }
}

void KodrinIndexedMeshLODInstance::UpdateAllLighting(Display& display, Viewport* viewport,
                                                     const Matrix4& matrix, bool distanceLevelsOnly,
                                                     bool force) {
    // The distance-level count is still clamped to the table size by the loop condition.
    const uint32_t count = distanceLevelsOnly ? GetDistanceLevelCount() : GetLevelCount();
    for (uint32_t i = 0; i < count && i < GetLevelCount(); ++i)
        UpdateLevelLighting(display, viewport, matrix, i, force);
}

void KodrinIndexedMeshLODInstance::UpdateLighting(Display& display, Viewport* viewport,
                                                  const Matrix4& matrix, bool force) {
    // Lights the selected (collision) level, not the drawn one.
    UpdateLevelLighting(display, viewport, matrix, selectedLevel_, force);
}

void KodrinIndexedMeshLODInstance::SetUpdateLighting(bool update) {
    for (uint8_t& entry : levelNeedsLighting_)
        entry = update ? 1 : 0;
    LightTarget::SetUpdateLighting(update);
    // The counter restarts at the full table size, so all levels must be lit again before
    // LightTarget's update turns off.
    levelsToLight_ = update ? GetLevelCount() : 0;
}

// opacity_ is kept for Cull's check; only the distance levels' chunks take the new opacity, the
// named levels after them keep theirs.
void KodrinIndexedMeshLODInstance::SetOpacity(float opacity) {
    opacity_ = opacity;
    for (uint32_t i = 0; i < GetDistanceLevelCount() && i < GetLevelCount(); ++i) {
        for (GeometryChunk* chunk : levels_[i].chunks)
            chunk->SetOpacity(opacity);
    }
    Particle::SetOpacity(opacity);
}

} // namespace Kiv
