// The no-fog material.
#include "content3d/materials/no_fog_material.h"

#include <typeinfo>

#include "engine/display.h"

namespace Kiv {

Material* KodrinNoFogMaterial::Clone() const {
    auto* copy = dynamic_cast<KodrinNoFogMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (!copy) return nullptr;
    // Only Material's own part is initialised; the base texture is then copied over by pointer.
    copy->Material::InitInstance(*this);
    copy->SetBaseTexture(GetTexture(0));
    return copy;
}

bool KodrinNoFogMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           OneTextureEqual(static_cast<const OneTextureMaterial&>(other));
}

void KodrinNoFogMaterial::SetDisplayState(Display& display) {
    // The previous fog mode is stored on this material so that ClearDisplayState can restore it;
    // Set and Clear must therefore come in pairs.
    savedFogMode_ = display.GetFogMode();
    display.SetFogMode(0);
    // kCullNone selects cull mode 0, otherwise mode 1; Clear always returns to 1.
    display.SetCullMode(flags & kCullNone ? 0 : 1);
    display.BindTexture(0, GetTexture(0));
    // With kNoBlendFactors set, blend state is neither saved nor changed here, and Clear does not
    // restore it either.
    if (!(flags & kNoBlendFactors)) {
        savedBlend_ = display.GetAlphaBlendEnable();
        display.GetBlendFactors(savedSource_, savedDestination_);
        display.SetBlendFactors(blendSource, blendDestination);
        display.SetAlphaBlendEnable(true);
    }
    if (GetStageProgram()) display.ApplyTextureStageProgram(GetStageProgram());
}

void KodrinNoFogMaterial::ClearDisplayState(Display& display) {
    display.SetFogMode(savedFogMode_);
    display.SetCullMode(1);
    if (!(flags & kNoBlendFactors)) {
        display.SetAlphaBlendEnable(savedBlend_);
        display.SetBlendFactors(savedSource_, savedDestination_);
    }
    // Only stage 0 is reset, the one stage the single program was applied to.
    if (GetStageProgram()) display.ResetTextureStage(0);
}

} // namespace Kiv
