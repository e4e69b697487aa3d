// The engine's list cache and the rendering-cache manager.
#include "engine/rendering_cache.h"

#include "engine/material.h"

namespace Kiv {

void ChunkListCache::Render(Display& display, Viewport* viewport) {
    // Chunks are drawn in the order they were added. The list is then emptied, so each AddChunk
    // yields one draw.
    for (const Entry& entry : entries_) {
        entry.material->RenderChunk(display, viewport, entry.chunk, entry.lights, entry.model, -1);
    }
    entries_.clear();
}

void ChunkListCache::AddChunk(Display&, Viewport*, Material* material, GeometryChunk* chunk,
                              const LightList* lights, const Matrix4* model) {
    // A null material or chunk is dropped without notice. Only the pointers are stored, so the
    // caller must keep them valid until Render or Reset.
    if (material && chunk) entries_.push_back({material, chunk, lights, model});
}

RenderingCacheManager::~RenderingCacheManager() {
    // Each reference released here is the one AddCache took.
    for (RenderingCache* cache : caches_)
        cache->ReleaseReference();
}

void RenderingCacheManager::AddCache(RenderingCache* cache) {
    if (!cache) return;
    // Adding the same cache twice holds two references; FindCache still returns the first entry.
    cache->AddReference();
    caches_.push_back(cache);
}

RenderingCache* RenderingCacheManager::FindCache(const char* id) const {
    for (RenderingCache* cache : caches_) {
        // The comparison is exact and case-sensitive on the id.
        if (cache->GetCacheId() != id) continue;
        cache->AddReference();
        return cache;
    }
    return nullptr;
}

} // namespace Kiv
