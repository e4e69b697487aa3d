// Mesh instances in the engine's passes: culling, drawing through the materials (with the
// chunk-bone rule), opacity, lighting and the triangle queries.
#include "content3d/mesh/indexed_mesh_instance.h"

#include "content3d/mesh/mesh_triangles.h"
#include "engine/display.h"
#include "engine/view_point.h"

namespace Kiv {

// The base cull runs first. If opacity is zero, negative or NaN, the instance is dropped.
// Otherwise materials are activated at the mip level wanted for the bounding sphere and texture
// density, the particle is queued and the matrix stored.
void KodrinIndexedMeshInstance::Cull(ViewPoint& viewpoint, const Matrix4& matrix) {
    Particle::Cull(viewpoint, matrix);
    if (!(opacity_ > 0.0f)) return;
    ActivateMaterials(viewpoint.CalcWantedMipLevelsForCull(GetBoundingSphere(), textureDensity_));
    viewpoint.AddParticle(this);
    StoreMatrix(matrix);
}

// Empty material slots are skipped.
void KodrinIndexedMeshInstance::ActivateMaterials(int level) const {
    for (uint32_t i = 0; i < chunkCount_; ++i) {
        if (Material* material = (*materials_)[i]) material->Activate(level);
    }
}

// Each entry of row r, all four columns, is multiplied by scale factor r. A scale of {2, 1, 1}
// doubles every entry of row 0; rows 1 to 3 are left alone.
Matrix4 KodrinIndexedMeshInstance::ScaledMatrix(const Matrix4& matrix) const {
    if (!scaled_) return matrix;
    Matrix4 scaled = matrix;
    const float factors[3] = {scale_.x, scale_.y, scale_.z};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            scaled.At(row, column) *= factors[row];
    }
    return scaled;
}

// The same scaled matrix is used for lighting and drawing. Lighting is not forced here, so it
// recalculates only when flagged.
void KodrinIndexedMeshInstance::Render(Display& display, Viewport* viewport,
                                       const Matrix4& matrix) {
    const Matrix4 drawn = ScaledMatrix(matrix);
    UpdateLighting(display, viewport, drawn, false);
    DrawChunks(display, viewport, drawn, chunkCount_, chunks_->data(), materials_->data(),
               chunkBones_);
}

// A chunk with no primitives or no material is skipped. With chunk bones, each chunk uses its
// bone's world matrix and is drawn only if that bone was visited this frame; a chunk past the end
// of the bone list, or with a null bone, is not drawn. Without bones, every chunk uses matrix.
void KodrinIndexedMeshInstance::DrawChunks(Display& display, Viewport* viewport,
                                           const Matrix4& matrix, uint32_t count,
                                           GeometryChunk* const* chunks, Material* const* materials,
                                           const std::vector<Particle*>& bones) const {
    for (uint32_t i = 0; i < count; ++i) {
        if (chunks[i]->GetPrimitiveCount() <= 0 || !materials[i]) continue;
        const Matrix4* model = &matrix;
        if (!bones.empty()) {
            const Particle* bone = i < bones.size() ? bones[i] : nullptr;
            if (!bone || !bone->WasVisited(display.GetFrameNumber())) continue;
            model = &bone->GetWorldMatrix();
        }
        materials[i]->CacheChunk(display, viewport, chunks[i], &GetLightList(), model);
    }
}

// The opacity reaches each used chunk and the base particle; Cull reads opacity_.
void KodrinIndexedMeshInstance::SetOpacity(float opacity) {
    opacity_ = opacity;
    for (uint32_t i = 0; i < chunkCount_; ++i)
        (*chunks_)[i]->SetOpacity(opacity);
    Particle::SetOpacity(opacity);
}

// Recalculates only when flagged or forced, then clears the flag that MeshData::UpdateLighting
// sets again afterwards. The display, viewport and matrix are not used.
void KodrinIndexedMeshInstance::UpdateLighting(Display&, Viewport*, const Matrix4&, bool force) {
    if (!GetUpdateLighting() && !force) return;
    CalculateLighting(chunkCount_, chunks_->data(), materials_->data());
    LightTarget::SetUpdateLighting(false);
}

void KodrinIndexedMeshInstance::RenderTriangles(Display& display, Viewport*, bool lighting) {
    RenderChunkSet(display, lighting, chunkCount_, chunks_->data(), materials_->data());
}

// Chunks are drawn with the unscaled world matrix and vertex program 0. Lighting state is set only
// when lighting is asked for and the chunk has a material.
void KodrinIndexedMeshInstance::RenderChunkSet(Display& display, bool lighting, uint32_t count,
                                               GeometryChunk* const* chunks,
                                               Material* const* materials) {
    const Matrix4& world = GetWorldMatrix();
    for (uint32_t i = 0; i < count; ++i) {
        GeometryChunk* chunk = chunks[i];
        if (chunk->GetPrimitiveCount() <= 0) continue;
        display.SetModelMatrix(world);
        const VertexProgram* program = chunk->GetVertexProgram(0);
        if (lighting && materials[i]) {
            materials[i]->SetLightingState(display, nullptr, chunk, program, &GetLightList(),
                                           &world, opacity_, true);
        }
        chunk->RenderGeometry(display, nullptr, program, false, 0);
    }
}

// Maps the face's chunk index to its chunk; callers treat a null result as no face.
GeometryChunk* KodrinIndexedMeshInstance::FaceChunk(const TriangleFace& face) const {
    return GetChunk(face.chunk);
}

bool KodrinIndexedMeshInstance::GetFaceNeighbour(const TriangleFace& face, int edge,
                                                 TriangleFace& out) const {
    const GeometryChunk* chunk = FaceChunk(face);
    MeshTriangles::FaceRef found;
    // Only the first chunkCount_ chunks are handed over, so the neighbour search sees only the
    // chunks in use.
    const std::vector<GeometryChunk*> chunks(chunks_->Items().begin(),
                                             chunks_->Items().begin() + chunkCount_);
    if (!chunk || !MeshTriangles::FaceNeighbour(*chunk, face.face, edge, chunks, found))
        return false;
    out = {this, found.chunk, found.face};
    return true;
}

Vector3 KodrinIndexedMeshInstance::GetFaceCentroid(const TriangleFace& face) const {
    const GeometryChunk* chunk = FaceChunk(face);
    return chunk ? MeshTriangles::FaceCentroid(*chunk, face.face) : Vector3{};
}

Vector3 KodrinIndexedMeshInstance::GetFaceNormal(const TriangleFace& face) const {
    GeometryChunk* chunk = FaceChunk(face);
    // {1, 0, 0} is returned when the face's chunk is missing.
    return chunk ? MeshTriangles::FaceNormal(*chunk, face.face) : Vector3{1, 0, 0};
}

bool KodrinIndexedMeshInstance::GetFaceVertex(const TriangleFace& face, int k, Vector3& out) const {
    const GeometryChunk* chunk = FaceChunk(face);
    return chunk && MeshTriangles::FaceVertex(*chunk, face.face, k, out);
}

Material* KodrinIndexedMeshInstance::GetFaceMaterial(const TriangleFace& face) const {
    return GetMaterial(face.chunk);
}

} // namespace Kiv
