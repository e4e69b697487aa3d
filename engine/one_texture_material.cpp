// Kiv::OneTextureMaterial, Kiv::ReflectiveMaterial and Kiv::NullMaterial.
#include <algorithm>
#include <typeinfo>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/material_manager.h"
#include "engine/texture.h"

namespace Kiv {

namespace {

constexpr int kBaseIndex = 0;

} // namespace

// The new texture gains its reference before the old one loses its own, so passing the texture
// already in the slot never lets its count reach zero in between; either pointer may be null.
void ReplaceTexture(Texture*& slot, Texture* texture) {
    if (texture) texture->AddReference();
    if (slot) slot->ReleaseReference();
    slot = texture;
}

OneTextureMaterial::OneTextureMaterial(MaterialManager* manager, RenderingCache* chunkCache,
                                       RenderingCache* maskCache, RenderingCache* blendCache)
    : Material(manager), chunkCache_(chunkCache), maskCache_(maskCache), blendCache_(blendCache) {}

// Drops the material's reference to its base texture; a null slot is left as it is.
OneTextureMaterial::~OneTextureMaterial() {
    ReplaceTexture(baseTexture_, nullptr);
}

// Builds a fresh instance by type name through the manager; when that name yields a class that is
// not a OneTextureMaterial, the cast gives null and null is returned uninitialised.
Material* OneTextureMaterial::Clone() const {
    auto* copy = dynamic_cast<OneTextureMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (copy) copy->InitInstance(*this);
    return copy;
}

// The copy shares the same Texture object as other, holding its own reference, and shares the same
// stage program pointer.
void OneTextureMaterial::InitInstance(const OneTextureMaterial& other) {
    Material::InitInstance(other);
    ReplaceTexture(baseTexture_, other.baseTexture_);
    stageProgram_ = other.stageProgram_;
}

// Textures compare by pointer identity, not by content, so two distinct textures loaded from the
// same file differ.
bool OneTextureMaterial::OneTextureEqual(const OneTextureMaterial& other) const {
    return baseTexture_ == other.baseTexture_ && BaseEqual(other);
}

// The exact typeid match is what makes the static_cast valid, and it keeps a ReflectiveMaterial
// from ever equalling a plain OneTextureMaterial.
bool OneTextureMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           OneTextureEqual(static_cast<const OneTextureMaterial&>(other));
}

PString OneTextureMaterial::GetTypeName() const {
    // With a plug-in attached the base class's name is used; otherwise the fixed kPluginName.
    return GetPlugin() ? Material::GetTypeName() : PString(kPluginName);
}

// The texture follows the material's priority so both are kept or dropped together.
void OneTextureMaterial::SetResourcePriority(int priority) {
    Material::SetResourcePriority(priority);
    if (baseTexture_) baseTexture_->SetResourcePriority(priority);
}

void OneTextureMaterial::Activate(int level) {
    if (baseTexture_) baseTexture_->Activate(level);
}

// Only slot 0 with a texture present can be duplicated. ReplaceTexture gives the slot its own
// reference, so the reference held from Duplicate is released right after.
int OneTextureMaterial::DuplicateTexture(int index) {
    if (index != kBaseIndex || !baseTexture_) return kMaterialNoTexture;
    Texture* copy = baseTexture_->Duplicate();
    ReplaceTexture(baseTexture_, copy);
    copy->ReleaseReference();
    return kMaterialOk;
}

Texture* OneTextureMaterial::GetTexture(int index) const {
    return index == kBaseIndex ? baseTexture_ : nullptr;
}

// Index 0 is the only slot; a null texture is refused and leaves the current one in place. The
// texture takes the material's priority, and its name and amount are recorded as the slot's
// definition.
int OneTextureMaterial::SetTexture(int index, Texture* texture, float amount) {
    if (index != kBaseIndex) return kMaterialNoSlot;
    if (!texture) return kMaterialNoTexture;
    ReplaceTexture(baseTexture_, texture);
    texture->SetResourcePriority(GetPriority());
    SetTextureDefinition(index, texture->GetName(), amount);
    return kMaterialOk;
}

int OneTextureMaterial::SetTexture(int index, ResourceDatabase* database, const PString& name,
                                   float amount) {
    if (index != kBaseIndex) return kMaterialNoSlot;
    Texture* texture = LookUpTexture(database, name);
    if (!texture) return kMaterialNoTexture;
    // The slot holds its own reference through ReplaceTexture, so the lookup's reference is
    // dropped whatever the result. Only this overload resets the cached alpha hint.
    const int result = SetTexture(index, texture, amount);
    texture->ReleaseReference();
    if (result == kMaterialOk) SetCachedAlphaHint(-1);
    return result;
}

Texture* OneTextureMaterial::LookUpTexture(ResourceDatabase* database, const PString& name) const {
    MaterialManager* manager = GetManager();
    // With no manager or no texture manager the lookup gives null, which the caller reports as
    // kMaterialNoTexture.
    if (!manager || !manager->GetTextureManager()) return nullptr;
    return manager->GetTextureManager()->GetTexture(database, name);
}

void OneTextureMaterial::SetBaseTexture(Texture* texture) {
    ReplaceTexture(baseTexture_, texture);
}

int OneTextureMaterial::IsLoaded() const {
    // && binds before ?:, so a missing texture counts as loaded and only a present, unloaded
    // texture gives kMaterialNotLoaded.
    return baseTexture_ && !baseTexture_->IsLoaded() ? kMaterialNotLoaded : kMaterialOk;
}

// Must be paired with ClearDisplayState afterwards: the display's current blend factors are saved
// here and restored there. The kCullNone flag gives cull mode 0, anything else 1.
void OneTextureMaterial::SetDisplayState(Display& display) {
    display.SetCullMode(flags & kCullNone ? 0 : 1);
    display.BindTexture(0, baseTexture_);
    if (!(flags & kNoBlendFactors)) {
        display.GetBlendFactors(savedBlendSource_, savedBlendDestination_);
        display.SetBlendFactors(blendSource, blendDestination);
    }
    if (stageProgram_) display.ApplyTextureStageProgram(stageProgram_);
}

void OneTextureMaterial::ClearDisplayState(Display& display) {
    // Cull mode returns to 1 whatever SetDisplayState chose, and blend factors are restored only
    // under the same flag test that saved them.
    display.SetCullMode(1);
    if (!(flags & kNoBlendFactors)) {
        display.SetBlendFactors(savedBlendSource_, savedBlendDestination_);
    }
    if (stageProgram_) display.ResetTextureStage(0);
}

ReflectiveMaterial::ReflectiveMaterial(MaterialManager* manager, RenderingCache* chunkCache,
                                       RenderingCache* blendCache, int programCount,
                                       TextureStageProgram* const* programs)
    : OneTextureMaterial(manager, chunkCache, nullptr, blendCache) {
    // The count is clamped to [0, kMaxStagePrograms] and forced to 0 when programs is null, so the
    // copy loop never reads past either array; for example, -3 gives 0.
    programCount_ = programs ? std::min(std::max(programCount, 0), kMaxStagePrograms) : 0;
    for (int i = 0; i < programCount_; ++i)
        programs_[i] = programs[i];
}

// The base texture is released afterwards by the OneTextureMaterial destructor.
ReflectiveMaterial::~ReflectiveMaterial() {
    ReplaceTexture(reflectionTexture_, nullptr);
}

Material* ReflectiveMaterial::Clone() const {
    auto* copy = dynamic_cast<ReflectiveMaterial*>(CreateInstance(GetTypeName(), GetManager()));
    if (copy) copy->InitInstance(*this);
    return copy;
}

// reflectionMatrix_ is copied here but is not part of ReflectiveEqual.
void ReflectiveMaterial::InitInstance(const ReflectiveMaterial& other) {
    OneTextureMaterial::InitInstance(other);
    ReplaceTexture(reflectionTexture_, other.reflectionTexture_);
    reflectionAmount_ = other.reflectionAmount_;
    reflectionMatrix_ = other.reflectionMatrix_;
}

bool ReflectiveMaterial::ReflectiveEqual(const ReflectiveMaterial& other) const {
    return reflectionTexture_ == other.reflectionTexture_ &&
           reflectionAmount_ == other.reflectionAmount_ && OneTextureEqual(other);
}

bool ReflectiveMaterial::IsEqual(const Material& other) const {
    return typeid(*this) == typeid(other) &&
           ReflectiveEqual(static_cast<const ReflectiveMaterial&>(other));
}

PString ReflectiveMaterial::GetTypeName() const {
    return GetPlugin() ? Material::GetTypeName() : PString("reflect");
}

Texture* ReflectiveMaterial::GetTexture(int index) const {
    // Any other index falls through to the base, so index 0 still reaches the base texture.
    return index == kReflectionIndex ? reflectionTexture_ : OneTextureMaterial::GetTexture(index);
}

int ReflectiveMaterial::SetTexture(int index, Texture* texture, float amount) {
    // Indices other than the reflection slot go to the base overload, which answers
    // kMaterialNoSlot for anything but 0. The amount is also kept in reflectionAmount_ for
    // equality tests.
    if (index != kReflectionIndex) return OneTextureMaterial::SetTexture(index, texture, amount);
    if (!texture) return kMaterialNoTexture;
    ReplaceTexture(reflectionTexture_, texture);
    texture->SetResourcePriority(GetPriority());
    SetTextureDefinition(index, texture->GetName(), amount);
    reflectionAmount_ = amount;
    return kMaterialOk;
}

TextureStageProgram* ReflectiveMaterial::GetStageProgramAt(int i) const {
    // Out-of-range indices, negative ones included, give null.
    return i >= 0 && i < programCount_ ? programs_[i] : nullptr;
}

void ReflectiveMaterial::ChangeTexGen(Display& display, bool withVertexProgram) const {
    // Records the call with the flag printed as an integer.
    display.Record("ChangeTexGen %d", withVertexProgram);
}

void ReflectiveMaterial::SetSphericalTexureCoordinates(Display& display, GeometryChunk*,
                                                       const Matrix4*) const {
    display.Record("SetSphericalTexureCoordinates");
}

Material* NullMaterial::Clone() const {
    // Unlike the other Clone methods, this returns whatever CreateInstance made, initialised only
    // when it is a NullMaterial.
    Material* copy = CreateInstance(GetTypeName(), GetManager());
    if (auto* same = dynamic_cast<NullMaterial*>(copy)) same->InitInstance(*this);
    return copy;
}

bool NullMaterial::IsEqual(const Material& other) const {
    return Material::IsEqual(other);
}

} // namespace Kiv
