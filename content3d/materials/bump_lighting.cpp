// Light choice and pass constants of the bump materials.
#include "content3d/materials/bump_lighting.h"

#include <algorithm>
#include <cmath>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/texture_combiner.h"
#include "engine/vertex_program.h"

namespace Kiv {

namespace {

// Turns the spot angle from degrees into radians before its cosine is taken.
constexpr float kPi = 3.1415927f;
// The specular alpha is fixed, whatever the material's specular alpha is.
constexpr float kSpecularAlpha = 0.75f;
// Opaque black, the value every zeroed pixel register gets.
constexpr Color kNoLightColor{0, 0, 0, 1};

// Lights are ranked by the sum of their diffuse RGB: (0.5, 0.5, 0.5) sums to 1.5 and beats (1, 0,
// 0) at 1.0.
float DiffuseSum(const DisplayLight& light) {
    return light.diffuse.r + light.diffuse.g + light.diffuse.b;
}

// The brightest light of a type, the first on a tie.
const DisplayLight* Brightest(const LightList& lights, int type) {
    const DisplayLight* best = nullptr;
    for (const DisplayLight* light : lights) {
        if (!light || light->type != type) continue;
        // The strict comparison keeps the earlier light when two sums are equal.
        if (!best || DiffuseSum(*light) > DiffuseSum(*best)) best = light;
    }
    return best;
}

// M = view × inverse(model); without a camera the view is the identity and M is just the inverse
// model matrix.
Matrix4 ObjectSpace(const Viewport& viewport, const Matrix4& model) {
    const Matrix4 view =
        viewport.GetCamera() ? viewport.GetCamera()->GetViewTransform() : Matrix4();
    return view * model.Inverse();
}

Vector3 CameraPosition(const Viewport& viewport) {
    return viewport.GetCamera() ? viewport.GetCamera()->GetPosition() : Vector3{};
}

// w = 0 marks a direction, so any translation in the program's transform leaves it unchanged.
Vector4 Direction(const Vector3& v) {
    return {v.x, v.y, v.z, 0};
}

// w = 1 marks a position, so translation applies.
Vector4 Point(const Vector3& v) {
    return {v.x, v.y, v.z, 1};
}

// The light's diffuse scaled per channel by the material's diffuse; the alpha is the material's
// own.
Color LightDiff(const DisplayLight& light, const Material& material) {
    return {light.diffuse.r * material.diffuse.r, light.diffuse.g * material.diffuse.g,
            light.diffuse.b * material.diffuse.b, material.diffuse.a};
}

Color SpecularProduct(const DisplayLight& light, const Material& material) {
    return {light.specular.r * material.specular.r, light.specular.g * material.specular.g,
            light.specular.b * material.specular.b, kSpecularAlpha};
}

float Saturate(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Per channel, ambient × light sum + emissive, clamped to [0, 1]. For example, 0.5 × 1.2 + 0.1 =
// 0.7, while 1.0 × 1.5 + 0 clamps to 1.
Color LightAmb(const Material& material, const Color& sum) {
    return {Saturate(material.ambient.r * sum.r + material.emissive.r),
            Saturate(material.ambient.g * sum.g + material.emissive.g),
            Saturate(material.ambient.b * sum.b + material.emissive.b), 1};
}

// A pass without a vertex program silently skips its vertex constants.
void SetVertex(Display& display, const BumpPass& pass, int index, const Vector4& value) {
    if (pass.vertexProgram) pass.vertexProgram->SetLocalConstant(display, index, value);
}

// Likewise, a pass without a combiner skips its pixel constants.
void SetPixel(Display& display, const BumpPass& pass, int index, const Color& value) {
    if (pass.combiner) pass.combiner->SetConstant(display, index, value);
}

} // namespace

ChosenLights ChooseLights(const Display& display, const LightList* lights) {
    ChosenLights chosen;
    // The scene ambient is always the base, so with no list the sum is just the scene's ambient
    // and neither light is chosen.
    chosen.ambientSum = display.GetSceneAmbient();
    if (!lights) return chosen;
    for (const DisplayLight* light : *lights) {
        // Only parallel and ambient lights add to the ambient sum, alpha included; spot lights and
        // null entries are skipped.
        if (!light || (light->type != kLightParallel && light->type != kLightAmbient)) continue;
        chosen.ambientSum.r += light->ambient.r;
        chosen.ambientSum.g += light->ambient.g;
        chosen.ambientSum.b += light->ambient.b;
        chosen.ambientSum.a += light->ambient.a;
    }
    // Two more scans of the same list, one for each light type.
    chosen.parallel = Brightest(*lights, kLightParallel);
    chosen.spot = Brightest(*lights, kLightSpot);
    return chosen;
}

void SetParallelPassConstants(Display& display, const Viewport& viewport, const Material& material,
                              const ChosenLights& lights, const Matrix4& model,
                              const BumpPass& pass, bool zeroSpecular) {
    // The model matrix is set before any constant, in both branches.
    display.SetModelMatrix(model);
    if (const DisplayLight* light = lights.parallel) {
        const Matrix4 m = ObjectSpace(viewport, model);
        SetVertex(display, pass, kLightDirConstant,
                  Direction(m.TransformDirection(light->GetDirection())));
        SetPixel(display, pass, kLightDiffRegister, LightDiff(*light, material));
        SetVertex(display, pass, kViewPosConstant,
                  Point(m.TransformPoint(CameraPosition(viewport))));
        SetPixel(display, pass, pass.specularRegister, SpecularProduct(*light, material));
    } else {
        SetVertex(display, pass, kLightDirConstant, {});
        SetPixel(display, pass, kLightDiffRegister, kNoLightColor);
        SetVertex(display, pass, kViewPosConstant, {});
        // With zeroSpecular false, the specular register keeps whatever value it already held.
        if (zeroSpecular) SetPixel(display, pass, pass.specularRegister, kNoLightColor);
    }
    // Set in both branches, so a chunk lit by ambient alone still gets its ambient colour.
    SetPixel(display, pass, kLightAmbRegister, LightAmb(material, lights.ambientSum));
}

void SetSpotPassConstants(Display& display, const Viewport& viewport, const Material& material,
                          const ChosenLights& lights, const Matrix4& model, const BumpPass& pass) {
    // Dereferenced without a check; DrawSpotPass returns earlier when spot is null.
    const DisplayLight& light = *lights.spot;
    const Matrix4 m = ObjectSpace(viewport, model);
    display.SetModelMatrix(model);
    SetVertex(display, pass, kLightDirConstant,
              Direction(m.TransformDirection(light.GetDirection())));
    SetVertex(display, pass, kViewPosConstant, Point(m.TransformPoint(CameraPosition(viewport))));
    SetVertex(display, pass, kLightPosConstant, Point(m.TransformPoint(light.GetLightPosition())));
    // A range of zero or less gives 0 instead of dividing by it.
    const float inverseRange = light.range > 0 ? 1.0f / light.range : 0.0f;
    // x is the cosine of the spot angle: 60° gives 0.5. y is the inverse range: a range of 10
    // gives 0.1.
    SetVertex(display, pass, kInvLightRadiusConstant,
              {std::cos(light.spotAngle * kPi / 180.0f), inverseRange, 0, 0});
    SetPixel(display, pass, kLightDiffRegister, LightDiff(light, material));
    // The additive spot pass adds no ambient, so ambient counts only once, in the parallel pass.
    SetPixel(display, pass, kLightAmbRegister, kNoLightColor);
    SetPixel(display, pass, pass.specularRegister, SpecularProduct(light, material));
}

AdditivePassStates::AdditivePassStates(Display& display, int source, int destination)
    : display_(display), blend_(display.GetAlphaBlendEnable()), fog_(display.GetFogMode()) {
    display.GetBlendFactors(source_, destination_);
    display.SetAlphaBlendEnable(true);
    display.SetBlendFactors(source, destination);
    display.SetFogMode(0);
}

// Puts back the three saved states when the pass's scope ends, after the combiner is unbound.
AdditivePassStates::~AdditivePassStates() {
    display_.SetAlphaBlendEnable(blend_);
    display_.SetBlendFactors(source_, destination_);
    display_.SetFogMode(fog_);
}

} // namespace Kiv
