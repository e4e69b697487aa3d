// A material's own texture index.
#include "content3d/materials/texture_slot.h"

#include "engine/material_manager.h"
#include "engine/texture.h"

namespace Kiv {

TextureSlot::~TextureSlot() {
    // Destruction empties the slot through ReplaceTexture, the same path every replacement takes.
    ReplaceTexture(texture_, nullptr);
}

void TextureSlot::CopyFrom(const TextureSlot& other) {
    ReplaceTexture(texture_, other.texture_);
    amount_ = other.amount_;
}

int TextureSlot::Set(Material& material, Texture* texture, float amount) {
    // A null texture returns before anything is touched, so the texture, the amount and the
    // material's definition all stay as they were.
    if (!texture) return kMaterialNoTexture;
    ReplaceTexture(texture_, texture);
    texture->SetResourcePriority(material.GetPriority());
    // The material records the texture's name under this slot's own index, so its definition
    // matches what the slot holds.
    material.SetTextureDefinition(index_, texture->GetName(), amount);
    amount_ = amount;
    return kMaterialOk;
}

int TextureSlot::SetByName(Material& material, ResourceDatabase* database, const PString& name,
                           float amount, bool keepOnFailure) {
    MaterialManager* manager = material.GetManager();
    // A missing material manager or texture manager counts as a failed lookup.
    Texture* found = manager && manager->GetTextureManager()
                         ? manager->GetTextureManager()->GetTexture(database, name)
                         : nullptr;
    if (!found) {
        // Only the texture is affected by a failure; the amount keeps its previous value whether
        // or not the old texture is kept.
        if (!keepOnFailure) ReplaceTexture(texture_, nullptr);
        return kMaterialNoTexture;
    }
    Set(material, found, amount);
    // Released after Set has stored the texture in the slot.
    found->ReleaseReference();
    // Reached only on success; a failed lookup leaves the cached hint alone.
    material.SetCachedAlphaHint(-1);
    return kMaterialOk;
}

int TextureSlot::Duplicate() {
    if (!texture_) return kMaterialNoTexture;
    Texture* copy = texture_->Duplicate();
    ReplaceTexture(texture_, copy);
    // The slot now holds the duplicate, so the local reference from Duplicate is dropped.
    copy->ReleaseReference();
    return kMaterialOk;
}

void TextureSlot::Activate(int level) const {
    if (texture_) texture_->Activate(level);
}

bool TextureSlot::IsLoaded() const {
    // An empty slot counts as not loaded.
    return texture_ && texture_->IsLoaded();
}

void TextureSlot::SetResourcePriority(int priority) const {
    if (texture_) texture_->SetResourcePriority(priority);
}

} // namespace Kiv
