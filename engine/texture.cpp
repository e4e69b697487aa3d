// Textures: loading through the texture resource, the shared white texture, the manager.
#include "engine/texture.h"

#include <string>

#include "engine/bitmap.h"
#include "engine/display.h"
#include "engine/resource_database.h"
#include "engine/texture_resource.h"

namespace Kiv {

namespace {

constexpr const char* kWhiteTextureName = "SharedTexture0";

} // namespace

// Without a database the state is settled at once: failed when the display's texture-surface
// failure switch is on, else loaded. With a database it stays unloaded until Load or Activate.
Texture::Texture(Display* display, ResourceDatabase* database, const PString& name)
    : display_(display), database_(database), name_(name) {
    if (!database_)
        state_ = display_ && display_->GetTextureSurfaceFailure() ? State::kFailed : State::kLoaded;
}

Texture::~Texture() {
    // A texture that never loaded holds no resource; otherwise this drops the lock and the
    // reference taken in Load or Duplicate.
    if (!resource_) return;
    resource_->Unlock();
    resource_->Release();
}

// Only the first call does any work. The state is set to failed before any check, so every early
// return leaves it failed and it is never tried again. database_ is not null here, because a null
// database leaves the constructor in loaded or failed.
bool Texture::Load() {
    if (state_ != State::kUnloaded) return IsLoaded();
    state_ = State::kFailed;
    if (display_ && display_->GetTextureSurfaceFailure()) return false;
    Resource* resource = database_->Get(name_);
    if (!resource) return false;
    if (!resource->Lock()) {
        // A resource that cannot be locked is released, so a failed load holds nothing.
        resource->Release();
        return false;
    }
    resource_ = resource;
    const auto* texture = dynamic_cast<const TextureResource*>(resource);
    // A resource that is not a TextureResource stays plain; one with a depth of 6 images becomes a
    // cube map.
    if (texture && texture->GetDepth() == kCubeFaces) kind_ = kCubeMap;
    state_ = State::kLoaded;
    return true;
}

void Texture::Activate(int level) {
    if (display_) display_->Record("ActivateTexture %s %d", name_.c_str(), level);
    // The record is made on every activation, but Load only works the first time.
    Load();
}

void Texture::UploadBitmap(int a, int b, const Bitmap& bitmap, int format) {
    uploads_.push_back({a, b, format, bitmap.GetWidth(), bitmap.GetHeight()});
    // This marks the texture loaded even when it had failed.
    state_ = State::kLoaded;
}

// The copy gets its own reference and lock on the shared resource, matching what the destructor
// undoes. This lets the original and the copy be destroyed in either order. Uploads are not
// copied.
Texture* Texture::Duplicate() const {
    Texture* copy = new Texture(display_, database_, name_);
    copy->state_ = state_;
    copy->kind_ = kind_;
    copy->priority_ = priority_;
    if (resource_) {
        resource_->AddReference();
        resource_->Lock();
        copy->resource_ = resource_;
    }
    return copy;
}

SharedTextureCollection::~SharedTextureCollection() {
    if (white_) white_->ReleaseReference();
}

Texture* SharedTextureCollection::GetTexture(int index) {
    if (index != 0) return nullptr;
    // The white texture is made once and kept with the collection's own reference. If the display
    // refuses its surface, it is dropped and the next call tries again.
    if (!white_) {
        white_ = new Texture(display_, nullptr, PString(kWhiteTextureName));
        if (!white_->IsLoaded()) {
            white_->ReleaseReference();
            white_ = nullptr;
            return nullptr;
        }
    }
    white_->AddReference();
    return white_;
}

Texture* TextureManager::GetTexture(ResourceDatabase* database, const PString& name) {
    if (!database || name.IsNull()) return nullptr;
    const std::string text = name.Text();
    // "rock" is accepted when either "rock" or "rock.txt" exists; nothing is loaded here.
    if (!database->Exists(text.c_str()) && !database->Exists((text + ".txt").c_str())) {
        return nullptr;
    }
    return new Texture(display_, database, name);
}

} // namespace Kiv
