// KodrinBumpEnvMaterial: the bump passes with an environment map at stage 3 and the
// cube-map texture matrix of stage 1.
#include <typeinfo>

#include "content3d/materials/bump_materials.h"
#include "engine/display.h"

namespace Kiv {

namespace {

// The environment map is bound at texture stage 3, the same stage that
// KodrinBumpIndex9Material::ClearDisplayState resets, so it is unbound when the chunk ends.
constexpr int kEnvironmentStage = 3;
constexpr int kCubeMatrixStage = 1;
// Specular in register 2 and kept without a light; spot pass blended (source alpha, one).
constexpr KodrinBumpMaterial::PassSettings kEnvPasses{kSpecularRegister, false, 4, 1, nullptr};

// Shared by every environment material; until SetEnvironmentMapProvider sets it, every chunk gets
// the stage's default texture.
EnvironmentMapProvider g_environmentMapProvider = nullptr;

} // namespace

// Replaces the provider for all instances at once; passing null goes back to the default stage
// texture.
void SetEnvironmentMapProvider(EnvironmentMapProvider provider) {
    g_environmentMapProvider = provider;
}

KodrinBumpEnvMaterial::KodrinBumpEnvMaterial(MaterialManager* manager, RenderingCache* chunkCache,
                                             RenderingCache* maskCache, RenderingCache* blendCache,
                                             const BumpPrograms& programs)
    : KodrinBumpIndex9Material(manager, chunkCache, maskCache, blendCache, programs) {}

// A fixed axis swap: y and z trade places and one of them changes sign, with no translation.
Matrix4 KodrinBumpEnvMaterial::EnvTextureMatrix() {
    return Matrix4(std::array<float, 16>{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
}

Material* KodrinBumpEnvMaterial::Clone() const {
    // The copy is made by type name; when the created object is not of this class, the cast fails
    // and null is returned.
    auto* copy = dynamic_cast<KodrinBumpEnvMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (!copy) return nullptr;
    copy->InitInstance(*this);
    copy->CopyBumpTexture(*this);
    copy->CopyIndex9(*this);
    // Copies the axis-swap matrix so the copy's cube lookups match the source.
    copy->envTextureMatrix_ = envTextureMatrix_;
    return copy;
}

// Compares only textures and their amounts; envTextureMatrix_ and the provider play no part in
// equality.
bool KodrinBumpEnvMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           Index9Equal(static_cast<const KodrinBumpIndex9Material&>(other));
}

void KodrinBumpEnvMaterial::RenderChunk(Display& display, Viewport* viewport, GeometryChunk* chunk,
                                        const LightList* lights, const Matrix4* model, int) {
    // Without a viewport or chunk nothing is drawn and no display state is touched.
    if (!viewport || !chunk) return;
    const Matrix4 placement = model ? *model : Matrix4();
    const ChosenLights chosen = ChooseLights(display, lights);
    SetDisplayState(display);
    Texture* environment =
        g_environmentMapProvider ? g_environmentMapProvider(this, viewport) : nullptr;
    if (environment) {
        // Bound after SetDisplayState, so it replaces whatever the base states put on stage 3.
        display.BindTexture(kEnvironmentStage, environment);
    } else {
        display.BindDefaultStageTexture(kEnvironmentStage);
    }
    // The cube matrix is loaded only when an index-9 texture is set. Without a camera the view
    // rotation is the identity, and the stage gets the axis swap alone.
    if (GetIndex9Slot().Get()) {
        const Matrix4* view = ViewTransformOf(viewport);
        const Matrix4 rotation = view ? view->RotationTransposed() : Matrix4();
        display.SetTextureMatrix(kCubeMatrixStage, rotation * envTextureMatrix_);
    }
    // One draw callback serves both passes, so the chunk's geometry goes out once per pass.
    const DrawCall draw = [&](const VertexProgram* program) {
        chunk->RenderGeometry(display, viewport, program, true, 0);
    };
    DrawParallelPass(display, *viewport, chosen, placement, kEnvPasses, draw);
    DrawSpotPass(display, *viewport, chosen, placement, kEnvPasses, draw);
    ClearDisplayState(display);
}

} // namespace Kiv
