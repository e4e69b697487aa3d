// The current resource system and its cache.
#include "engine/resource_system.h"

#include <atomic>
#include <vector>

#include "engine/ascii.h"
#include "engine/resource.h"

namespace Kiv {

namespace {

// Keeps the process's current resource system in one atomic pointer and implements its cache as a
// mutex-guarded map from database and folded name to resource. Each lookup or insert adds the
// caller's reference while the lock is held. Entries leave the map under the lock, but their cache
// references are released only after it is dropped, since a release can delete a resource.
std::atomic<ResourceSystem*> g_current{nullptr};

void ReleaseAll(const std::vector<Resource*>& resources) {
    for (Resource* resource : resources)
        resource->Release();
}

} // namespace

ResourceSystem::ResourceSystem() {
    ResourceSystem* none = nullptr;
    // Succeeds only when no system is current; a second system made meanwhile still works but is
    // not current.
    g_current.compare_exchange_strong(none, this);
}

ResourceSystem::~ResourceSystem() {
    ResourceSystem* self = this;
    // Clears the current pointer only if it still names this system.
    g_current.compare_exchange_strong(self, nullptr);
    std::vector<Resource*> held;
    for (const auto& [key, resource] : cache_)
        held.push_back(resource);
    cache_.clear();
    ReleaseAll(held);
}

ResourceSystem* ResourceSystem::Current() {
    return g_current.load();
}

void ResourceSystem::Init(const Options&) {
    initialised_ = true;
}

ResourceSystem::Key ResourceSystem::KeyOf(const ResourceDatabase* database, std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = c == '\\' ? '/' : Ascii::ToLower(c);
    return {database, std::move(folded)};
}

Resource* ResourceSystem::FindCached(const ResourceDatabase* database, std::string_view name) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = cache_.find(KeyOf(database, name));
    if (found == cache_.end()) return nullptr;
    // The reference is added under the lock, so a dump cannot delete the resource between lookup
    // and return.
    found->second->AddReference();
    return found->second;
}

Resource* ResourceSystem::AddToCache(const ResourceDatabase* database, std::string_view name,
                                     Resource* made) {
    Resource* cached = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // emplace keeps an existing entry. If made was stored, the cache keeps the creator's
        // reference and the one added below is the caller's, leaving made at 2.
        auto [place, added] = cache_.emplace(KeyOf(database, name), made);
        cached = place->second;
        cached->AddReference();
    }
    if (cached != made) made->Release();
    return cached;
}

void ResourceSystem::ForgetDatabase(const ResourceDatabase* database) {
    std::vector<Resource*> dropped;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->first.first != database) {
                ++it;
                continue;
            }
            dropped.push_back(it->second);
            it = cache_.erase(it);
        }
    }
    ReleaseAll(dropped);
}

size_t ResourceSystem::DumpUnusedResourcesFromCache() {
    size_t total = 0;
    for (;;) {
        std::vector<Resource*> unused;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            for (auto it = cache_.begin(); it != cache_.end();) {
                Resource* resource = it->second;
                // A count of 1 is the cache's own reference, so the resource is unused when it is
                // also unlocked.
                if (resource->GetReferenceCount() != 1 || resource->GetLockCount() != 0) {
                    ++it;
                    continue;
                }
                unused.push_back(resource);
                it = cache_.erase(it);
            }
        }
        // Releasing a pass's resources may leave other entries with only the cache's reference, so
        // passes repeat until one finds nothing.
        if (unused.empty()) return total;
        total += unused.size();
        ReleaseAll(unused);
    }
}

bool ResourceSystem::DumpUnusedResource(const ResourceDatabase* database, std::string_view name) {
    Resource* unused = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        auto found = cache_.find(KeyOf(database, name));
        if (found == cache_.end()) return false;
        Resource* resource = found->second;
        if (resource->GetReferenceCount() != 1 || resource->GetLockCount() != 0) return false;
        unused = resource;
        cache_.erase(found);
    }
    unused->Release();
    return true;
}

size_t ResourceSystem::GetCacheSize() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return cache_.size();
}

} // namespace Kiv
