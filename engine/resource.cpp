// Resource reference counts, locking and the load sequence.
#include "engine/resource.h"

#include <string>

#include "engine/resource_database.h"

namespace Kiv {

Resource::Resource(const PString& name, ResourceDatabase* database, Form form)
    : name_(name), form_(form), database_(database) {
    // The folder name is taken once at construction, and the database registers this resource
    // through Attach.
    if (database_) {
        ownerName_ = database_->GetFolderName();
        database_->Attach(this);
    }
}

Resource::~Resource() {
    // The database is read under the lock because DetachDatabase may clear it concurrently; a
    // detached resource skips Detach.
    if (ResourceDatabase* database = GetDatabase()) database->Detach(this);
}

void Resource::Release() {
    // fetch_sub returns the count before decrementing, so 1 means this was the last reference.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

ResourceDatabase* Resource::GetDatabase() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return database_;
}

void Resource::DetachDatabase() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    database_ = nullptr;
}

bool Resource::Lock() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Only the first Lock or LoadAll loads. A failure is remembered as kFailed and never retried.
    if (state_ == LoadState::kNotLoaded)
        state_ = LoadSource() ? LoadState::kLoaded : LoadState::kFailed;
    if (state_ != LoadState::kLoaded) return false;
    // The lock count grows only while the resource is loaded.
    ++locks_;
    return true;
}

void Resource::Unlock() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Extra unlocks are ignored, so the count never goes below zero.
    if (locks_ > 0) --locks_;
}

int32_t Resource::GetLockCount() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return locks_;
}

Resource::LoadState Resource::GetLoadState() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return state_;
}

bool Resource::LoadAll() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // This loads like Lock does but takes no lock count.
    if (state_ == LoadState::kNotLoaded)
        state_ = LoadSource() ? LoadState::kLoaded : LoadState::kFailed;
    return state_ == LoadState::kLoaded;
}

int Resource::IsAllLoaded() const {
    switch (GetLoadState()) {
    case LoadState::kLoaded:
        return kAllLoaded;
    case LoadState::kFailed:
        return kAllFailed;
    default:
        return kAllPending;
    }
}

bool Resource::LoadSource() {
    // This runs with lock_ held by Lock or LoadAll. With no database or name, nothing loads and
    // the state becomes kFailed.
    if (!database_ || name_.IsEmpty()) return false;
    if (form_ == Form::kBinary) {
        if (!Load(name_.c_str())) return false;
    } else {
        std::vector<uint8_t> bytes;
        // The text form appends ".txt", e.g. "tex/wood" reads "tex/wood.txt". The bytes are then
        // handed to LoadTxt as a view.
        const std::string textName = std::string(name_.View()) + ".txt";
        if (!database_->ReadFile(textName.c_str(), bytes)) return false;
        if (!LoadTxt(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return false;
    }
    // LoadComplete runs only after the form's loader has succeeded, and its result decides kLoaded
    // or kFailed.
    return LoadComplete();
}

// The base loaders fail, so a subclass must override the one for its form or every load ends
// kFailed.
bool Resource::Load(const char*) {
    return false;
}

bool Resource::LoadTxt(std::string_view) {
    return false;
}

bool Resource::LoadComplete() {
    return true;
}

bool Resource::ReadSource(const char* fileName, std::vector<uint8_t>& bytes) const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return database_ && database_->ReadFile(fileName, bytes);
}

PString Resource::ConvertResourceName(std::string_view name) const {
    const std::string_view own = name_.View();
    // The last "/" or "\" of this resource's own name marks its folder. With own name
    // "maps/town/level", "door" becomes "maps/town/door", and the joined name always uses "/".
    const size_t slash = own.find_last_of("/\\");
    if (slash == std::string_view::npos) return PString(name);
    std::string converted(own.substr(0, slash));
    converted += '/';
    converted += name;
    return PString(converted);
}

} // namespace Kiv
