// The gloss-rust material: chunks, and the reflective and rust passes.
#include "content3d/materials/gloss_rust_material.h"

#include <algorithm>
#include <typeinfo>

#include "engine/display.h"
#include "engine/texture.h"

namespace Kiv {

namespace {

// Reflection strengths at or below this one 8-bit step count as invisible: Draw then takes the
// rust pass instead, and RenderNumChunks skips that chunk's reflective draw.
constexpr float kVisibleReflection = 1.0f / 255.0f; // 0.003921569
constexpr int kReflectionStage = 1;
// The rust pass's programs sit at indices 2 and 3, so they are applied only when at least four
// stage programs exist; otherwise the programs already applied stay in use.
constexpr int kRustPrograms = 4;
constexpr Color kWhite{1, 1, 1, 1};

// Alpha is scaled too. The draw paths pass 1.5 - RustAge, so RustAge 0.8 gives 0.7 and RustAge 1
// halves the specular colour.
Color Scaled(const Color& color, float factor) {
    return {color.r * factor, color.g * factor, color.b * factor, color.a * factor};
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// CreateInstance builds a fresh object by type name through the manager. If that object is missing
// or of another type, the cast gives null, and null is returned without InitInstance.
Material* KodrinGlossRustMaterial::Clone() const {
    auto* copy =
        dynamic_cast<KodrinGlossRustMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (copy) copy->InitInstance(*this);
    return copy;
}

// The exact-type check runs first, so the static_cast is valid before the reflective state is
// compared.
bool KodrinGlossRustMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           ReflectiveEqual(static_cast<const ReflectiveMaterial&>(other));
}

GeometryChunk* KodrinGlossRustMaterial::CreateGeometryChunk(int vertices, int faces, int indices,
                                                            int faceNormals, int geometryType,
                                                            const ChunkHint& hint) {
    GeometryChunk* chunk = ReflectiveMaterial::CreateGeometryChunk(vertices, faces, indices,
                                                                   faceNormals, geometryType, hint);
    if (!(chunk->GetFlags() & GeometryChunk::kSoftwareSkinned)) {
        chunk->SetVertexDataShared(0, -3, false);
    }
    // A new chunk starts at RustAge 0, which makes its strength the full reflection amount and so
    // selects the reflective pass.
    chunk->AddChunkProperty(kRustAge);
    chunk->SetChunkProperty(kRustAge, 0.0f);
    return chunk;
}

void KodrinGlossRustMaterial::ClearDisplayState(Display& display) {
    ReflectiveMaterial::ClearDisplayState(display);
    display.ResetTextureStage(1);
    display.ResetTextureStage(0);
}

// Programs are applied in pairs: first = 0 for the reflective pass and first = 2 for the rust
// pass. Callers check the program count before calling.
void KodrinGlossRustMaterial::ApplyPrograms(Display& display, int first) const {
    display.ApplyTextureStageProgram(GetStageProgramAt(first));
    display.ApplyTextureStageProgram(GetStageProgramAt(first + 1));
}

bool KodrinGlossRustMaterial::IsCubeMapped() const {
    return GetReflectionTexture()->GetKind() == Texture::kCubeMap;
}

// Both stage constants carry strength in all four channels. With kCullNone set or a cube-map
// texture, a cube matrix is set only if a rotation was given, the texture is loaded and it is a
// cube map. Otherwise SetSphericalTexureCoordinates prepares the chunk.
void KodrinGlossRustMaterial::ReflectiveSetup(Display& display, GeometryChunk* chunk,
                                              const Matrix4* model, float strength,
                                              const Matrix4* rotation) const {
    display.SetTextureStageConstant(0, {strength, strength, strength, strength});
    display.SetTextureStageConstant(1, {strength, strength, strength, strength});
    Texture* reflection = GetReflectionTexture();
    if ((flags & kCullNone) || IsCubeMapped()) {
        if (rotation && reflection->IsLoaded() && IsCubeMapped()) {
            const Matrix4 cube = rotation->RotationTransposed() * GetReflectionMatrix();
            display.SetCurrentTextureMatrix(cube);
            display.SetTextureMatrix(kReflectionStage, cube);
        }
    } else {
        SetSphericalTexureCoordinates(display, chunk, model);
    }
}

// Each colour channel is the scene ambient plus every non-null light's ambient, clamped to 0..1,
// times the saved ambient; scene 0.3 plus lights 0.5 and 0.4 clamps to 1. Alpha is (RustAge - 0.5)
// x 2 floored at 0: 0.75 gives 0.5, and 0.5 or less gives 0.
void KodrinGlossRustMaterial::RustConstants(Display& display, const LightList* lights,
                                            const Color& savedAmbient, float rustAge) const {
    Color sum = display.GetSceneAmbient();
    if (lights) {
        for (const DisplayLight* light : *lights) {
            if (!light) continue;
            sum.r += light->ambient.r;
            sum.g += light->ambient.g;
            sum.b += light->ambient.b;
        }
    }
    const Color constant{Clamp01(sum.r) * savedAmbient.r, Clamp01(sum.g) * savedAmbient.g,
                         Clamp01(sum.b) * savedAmbient.b, std::max(0.0f, (rustAge - 0.5f) * 2.0f)};
    display.SetTextureStageConstant(0, constant);
    display.SetTextureStageConstant(1, constant);
}

// Draws one pass per call, chosen by strength = (1 - 2 x RustAge) x amount: RustAge 0.25 with
// amount 0.8 gives 0.4, the reflective pass; RustAge 0.5 or more gives the rust pass. A small
// amount can also send a chunk below RustAge 0.5 to the rust pass, where its alpha is 0.
void KodrinGlossRustMaterial::Draw(Display& display, Viewport* viewport, GeometryChunk* chunk,
                                   const LightList* lights, const Matrix4* model,
                                   const DrawCall& draw) {
    if (!chunk || !GetReflectionTexture()) return;
    const float rustAge = chunk->GetChunkProperty(kRustAge);
    const Color savedAmbient = ambient;
    const Color savedSpecular = specular;
    ambient = kWhite;
    if (rustAge > 0.5f) specular = Scaled(savedSpecular, 1.5f - rustAge);
    // This qualified call runs OneTextureMaterial's version directly, not through virtual
    // dispatch.
    OneTextureMaterial::SetDisplayState(display);
    if (GetStageProgramCount() > 0) display.BindTexture(kReflectionStage, GetReflectionTexture());
    PrepareSinglePass(display, viewport, chunk, lights, model);
    const float strength = (1.0f - 2.0f * rustAge) * GetReflectionAmount();
    if (strength > kVisibleReflection) {
        ChangeTexGen(display, false);
        if (GetStageProgramCount() > 1) ApplyPrograms(display, 0);
        // The view transform becomes the cube rotation only when there is a viewport and
        // kNoBlendFactors is set; otherwise no cube matrix is set.
        const Matrix4* view =
            viewport && (flags & kNoBlendFactors) ? ViewTransformOf(viewport) : nullptr;
        ReflectiveSetup(display, chunk, model, strength, view);
        draw();
        // Stage 1's coordinate generation is reset only if the flag matching the mapping kind is
        // set: kNoBlendFactors for cube maps, kCullNone otherwise. Its texture matrix is reset
        // either way.
        const uint32_t texGenBit = IsCubeMapped() ? kNoBlendFactors : kCullNone;
        if (flags & texGenBit) display.SetTextureCoordGen(kReflectionStage, 0, 2);
        display.ResetTextureMatrix(kReflectionStage);
    } else {
        if (GetStageProgramCount() >= kRustPrograms) ApplyPrograms(display, 2);
        RustConstants(display, lights, savedAmbient, rustAge);
        draw();
    }
    // This runs after either pass, before the member colours are restored.
    ClearDisplayState(display);
    ambient = savedAmbient;
    specular = savedSpecular;
}

// The trailing int is ignored. The callback draws the whole chunk with vertex program 0 and runs
// inside Draw, so capturing by reference is enough.
void KodrinGlossRustMaterial::RenderChunk(Display& display, Viewport* viewport,
                                          GeometryChunk* chunk, const LightList* lights,
                                          const Matrix4* model, int) {
    Draw(display, viewport, chunk, lights, model,
         [&] { chunk->RenderGeometry(display, viewport, chunk->GetVertexProgram(0), true, 0); });
}

// This works like RenderChunk but draws only the given indices, such as the depth-sorted lists the
// alpha-blend cache passes.
void KodrinGlossRustMaterial::RenderPrimitives(Display& display, Viewport* viewport,
                                               GeometryChunk* chunk, const LightList* lights,
                                               const Matrix4* model, int indexCount,
                                               const uint16_t* indices, int primitiveCount,
                                               int primitiveType, int) {
    Draw(display, viewport, chunk, lights, model, [&] {
        chunk->RenderPrimitives(display, viewport, chunk->GetVertexProgram(0), indexCount, indices,
                                primitiveCount, primitiveType);
    });
}

// Display state is set once. Every chunk whose strength is above the threshold then gets the
// reflective pass, and every chunk at RustAge 0.5 or more gets the rust pass. Unlike Draw, a chunk
// below 0.5 whose strength is at or below the threshold is drawn by neither loop. The cube
// rotation here is the chunk's model matrix whenever there is a viewport.
void KodrinGlossRustMaterial::RenderNumChunks(Display& display, Viewport* viewport,
                                              GeometryChunk** chunks, const LightList** lights,
                                              const Matrix4** models, int count) {
    if (!chunks || !GetReflectionTexture()) return;
    const Color savedAmbient = ambient;
    const Color savedSpecular = specular;
    ambient = kWhite;
    OneTextureMaterial::SetDisplayState(display);
    if (GetStageProgramCount() > 0) display.BindTexture(kReflectionStage, GetReflectionTexture());
    // Holds whether the previous chunk had a vertex program, starting from chunk 0, so
    // ChangeTexGen is called again only when that changes.
    bool withProgram = count > 0 && chunks[0] && chunks[0]->GetVertexProgram(0);
    ChangeTexGen(display, false);
    if (GetStageProgramCount() > 1) ApplyPrograms(display, 0);
    for (int i = 0; i < count; ++i) {
        GeometryChunk* chunk = chunks[i];
        if (!chunk) continue;
        const float strength =
            (1.0f - 2.0f * chunk->GetChunkProperty(kRustAge)) * GetReflectionAmount();
        if (strength <= kVisibleReflection) continue;
        const bool chunkHasProgram = chunk->GetVertexProgram(0) != nullptr;
        if (chunkHasProgram != withProgram) {
            ChangeTexGen(display, false);
            withProgram = chunkHasProgram;
        }
        const Matrix4* model = models ? models[i] : nullptr;
        PrepareSinglePass(display, viewport, chunk, lights ? lights[i] : nullptr, model);
        ReflectiveSetup(display, chunk, model, strength, viewport ? model : nullptr);
        chunk->RenderGeometry(display, viewport, chunk->GetVertexProgram(0), true, 0);
    }
    // Unlike Draw, stage 1's matrix and coordinate generation are reset here unconditionally,
    // between the two loops.
    display.ResetTextureMatrix(kReflectionStage);
    display.SetTextureCoordGen(kReflectionStage, 0, 2);
    if (GetStageProgramCount() >= kRustPrograms) ApplyPrograms(display, 2);
    for (int i = 0; i < count; ++i) {
        GeometryChunk* chunk = chunks[i];
        if (!chunk) continue;
        const float rustAge = chunk->GetChunkProperty(kRustAge);
        if (rustAge < 0.5f) continue;
        // Specular is scaled for each chunk and restored after it, so one chunk's scale never
        // reaches the next.
        specular = Scaled(savedSpecular, 1.5f - rustAge);
        const LightList* chunkLights = lights ? lights[i] : nullptr;
        PrepareSinglePass(display, viewport, chunk, chunkLights, models ? models[i] : nullptr);
        RustConstants(display, chunkLights, savedAmbient, rustAge);
        chunk->RenderGeometry(display, viewport, chunk->GetVertexProgram(0), true, 0);
        specular = savedSpecular;
    }
    ClearDisplayState(display);
    ambient = savedAmbient;
}

} // namespace Kiv
