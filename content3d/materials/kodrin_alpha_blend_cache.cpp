// The depth-bucket alpha-blend cache: placing chunks, sorting near primitives, drawing.
#include "content3d/materials/kodrin_alpha_blend_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/display.h"
#include "engine/geometry_chunk.h"
#include "engine/material.h"

namespace Kiv {

namespace {

constexpr int kBlendSource = 4;      // source alpha
constexpr int kBlendDestination = 5; // one minus source alpha
// Bucket storage is reserved in multiples of this step; needing 200 buckets reserves 256.
constexpr size_t kBucketGrowth = 128;

// Estimates 1/sqrt(x) from the float's bits, then refines it with one Newton step. Distance
// multiplies the result back by x to get roughly sqrt(x).
float InverseSquareRoot(float x) {
    const uint32_t estimate = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    const float y = std::bit_cast<float>(estimate);
    return y * (1.5f - 0.5f * x * y * y);
}

// A key not a number (from damaged vertices) ranks below every other.
float Rank(float key) {
    // Mapping NaN to minus infinity keeps the comparator consistent for qsort.
    return std::isnan(key) ? -std::numeric_limits<float>::infinity() : key;
}

// Larger keys first.
int CompareKeysDescending(const void* a, const void* b) {
    // Returns -1 when the left key is larger, so qsort puts the farthest primitive first.
    const float left = Rank(static_cast<const KodrinAlphaBlendCache::SortItem*>(a)->key);
    const float right = Rank(static_cast<const KodrinAlphaBlendCache::SortItem*>(b)->key);
    if (left > right) return -1;
    if (left < right) return 1;
    return 0;
}

// How a primitive kind is walked: vertices per primitive, index step, re-emitted type.
struct KindWalk {
    uint32_t kind;
    int vertices;
    int step;
    int emittedType;
};

// Every kind is re-emitted as a list type, so sorted primitives draw independently of their
// neighbours. Kind 1 advances two indices per line, kind 2 one (overlapping pairs), kind 4 three,
// and kinds 8 and 16 one.
constexpr KindWalk kKindWalks[] = {
    {0, 1, 1, kPrimitivePoints},       {1, 2, 2, kPrimitiveLineList},
    {2, 2, 1, kPrimitiveLineList},     {4, 3, 3, kPrimitiveTriangleList},
    {8, 3, 1, kPrimitiveTriangleList}, {16, 3, 1, kPrimitiveTriangleList},
};

// The primitive count of a kind over indices, never negative; a triangle list's own
// count is cut to what its indices hold.
int PrimitivesOf(const KindWalk& walk, const GeometryChunk& chunk) {
    // Kind 8 with 6 indices gives 4; kind 1 with 5 gives 2; kind 4 with a count of 10 and 12
    // indices gives 4; kind 2 with no indices gives -1, returned as 0. The default case covers
    // kinds 8 and 16.
    const int indices = chunk.GetIndexCount();
    int count = 0;
    switch (walk.kind) {
    case 0:
        count = indices;
        break;
    case 1:
        count = indices / 2;
        break;
    case 2:
        count = indices - 1;
        break;
    case 4:
        count = std::min(chunk.GetPrimitiveCount(), indices / 3);
        break;
    default:
        count = indices - 2;
        break;
    }
    return std::max(count, 0);
}

// Index positions of primitive k: fans turn about position 0; a strip's odd triangles
// swap their first two corners to keep the strip's winding.
void PrimitivePositions(const KindWalk& walk, int k, int positions[3]) {
    // Kind 16 at k = 2 uses positions 0, 3, 4. Kind 8 at k = 1 becomes 2, 1, 3 after the swap.
    // Kind 4 at k = 1 uses 3, 4, 5.
    if (walk.kind == 16) {
        positions[0] = 0;
        positions[1] = k + 1;
        positions[2] = k + 2;
        return;
    }
    for (int v = 0; v < walk.vertices; ++v)
        positions[v] = k * walk.step + v;
    if (walk.kind == 8 && (k & 1)) std::swap(positions[0], positions[1]);
}

} // namespace

// Starts with one set of buckets; nested Enter calls append more sets.
KodrinAlphaBlendCache::KodrinAlphaBlendCache() : buckets_(kBucketsPerSet) {}

KodrinAlphaBlendCache::~KodrinAlphaBlendCache() = default;

// Gives the length of the model's translation, and a null model counts as 0. Translation (3, 4, 0)
// gives 25 squared, about 5. A NaN passes through to BucketOf and AddChunk.
float KodrinAlphaBlendCache::Distance(const Matrix4* model) {
    if (!model) return 0;
    const Vector3 t = model->GetTranslation();
    const float squared = t.x * t.x + t.y * t.y + t.z * t.z;
    if (std::isinf(squared)) return squared; // beyond the estimate's range: far
    return squared * InverseSquareRoot(squared);
}

// Scales by kBucketsPerSet / kRange as written and truncates. Negative and NaN distances give
// bucket 0; anything at or past the last bucket, infinity included, gives the last.
int KodrinAlphaBlendCache::BucketOf(float distance) {
    const float scaled = (kBucketsPerSet / kRange) * distance;
    if (!(scaled >= 0)) return 0; // also NaN
    if (scaled >= kBucketsPerSet - 1) return kBucketsPerSet - 1;
    return static_cast<int>(scaled);
}

// allEntries_ owns each entry through unique_ptr, so pointers handed out stay valid as the vector
// grows. freeEntries_ recycles entries without freeing them.
KodrinAlphaBlendCache::AlphaEntry* KodrinAlphaBlendCache::TakeEntry() {
    if (freeEntries_.empty()) {
        allEntries_.push_back(std::make_unique<AlphaEntry>());
        return allEntries_.back().get();
    }
    AlphaEntry* entry = freeEntries_.back();
    freeEntries_.pop_back();
    return entry;
}

// Sorted indices are cleared but keep their capacity. The other fields stay stale until AddChunk
// overwrites them.
void KodrinAlphaBlendCache::EmptyBucket(Bucket& bucket) {
    for (auto& [key, entry] : bucket) {
        entry->sortedIndices.clear();
        freeEntries_.push_back(entry);
    }
    bucket.clear();
}

// A null material or chunk is ignored. An entry draws its whole chunk unless its bucket is below
// kSortedBucketLimit; sorting may also replace its key. The entry goes into the current set at
// currentSet_ + bucket.
void KodrinAlphaBlendCache::AddChunk(Display&, Viewport*, Material* material, GeometryChunk* chunk,
                                     const LightList* lights, const Matrix4* model) {
    if (!material || !chunk) return;
    const float distance = Distance(model);
    const int bucket = BucketOf(distance);
    AlphaEntry* entry = TakeEntry();
    entry->chunk = chunk;
    entry->material = material;
    entry->lights = lights;
    entry->model = model;
    entry->key = distance;
    entry->primitiveCount = chunk->GetPrimitiveCount();
    entry->primitiveType = GeometryChunk::primitiveLookup(chunk->GetPrimitiveKind());
    if (bucket < kSortedBucketLimit) SortPrimitives(*entry);
    if (std::isnan(entry->key)) entry->key = 0; // the tree needs ordered keys
    buckets_[currentSet_ + bucket].emplace(entry->key, entry);
}

// An unknown kind, a chunk without indices or a count of zero leaves sortedIndices empty, so
// Render draws the whole chunk.
void KodrinAlphaBlendCache::SortPrimitives(AlphaEntry& entry) {
    const GeometryChunk& chunk = *entry.chunk;
    const KindWalk* walk = nullptr;
    for (const KindWalk& candidate : kKindWalks) {
        if (candidate.kind == chunk.GetPrimitiveKind()) walk = &candidate;
    }
    const uint16_t* indices = chunk.GetIndices();
    const int count = walk && indices ? PrimitivesOf(*walk, chunk) : 0;
    if (count == 0) return;

    const Matrix4 model = entry.model ? *entry.model : Matrix4();
    const Vector3 t = model.GetTranslation();
    // This is the translation run through the upper 3x3 as written, negated. With an identity 3x3
    // and translation (0, 0, 10), the eye point is (0, 0, -10).
    const Vector3 eye{-(t.x * model.At(0, 0) + t.y * model.At(0, 1) + t.z * model.At(0, 2)),
                      -(t.x * model.At(1, 0) + t.y * model.At(1, 1) + t.z * model.At(1, 2)),
                      -(t.x * model.At(2, 0) + t.y * model.At(2, 1) + t.z * model.At(2, 2))};
    sortScratch_.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        int positions[3];
        PrimitivePositions(*walk, k, positions);
        Vector3 centre;
        for (int v = 0; v < walk->vertices; ++v) {
            const Vector3 p = chunk.GetPosition(indices[positions[v]]);
            centre.x += p.x / walk->vertices;
            centre.y += p.y / walk->vertices;
            centre.z += p.z / walk->vertices;
        }
        const Vector3 d{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
        sortScratch_[k] = {k, d.x * d.x + d.y * d.y + d.z * d.z};
    }
    // qsort is not stable, so equal distances come out in any order. The key becomes the midpoint
    // of the largest and smallest squared distances.
    std::qsort(sortScratch_.data(), sortScratch_.size(), sizeof(SortItem), GetSortCompare());
    entry.key = (sortScratch_.front().key + sortScratch_.back().key) / 2;
    entry.sortedIndices.clear();
    entry.sortedIndices.reserve(static_cast<size_t>(count) * walk->vertices);
    // Primitives are written farthest first as a list; a 5-index strip gives 3 triangles and 9
    // indices.
    for (const SortItem& item : sortScratch_) {
        int positions[3];
        PrimitivePositions(*walk, item.primitive, positions);
        for (int v = 0; v < walk->vertices; ++v)
            entry.sortedIndices.push_back(indices[positions[v]]);
    }
    entry.primitiveCount = count;
    entry.primitiveType = walk->emittedType;
}

AlphaBlendCache::SortCompare KodrinAlphaBlendCache::GetSortCompare() const {
    return CompareKeysDescending;
}

// Blend factors are not set here; Render sets them before each entry.
void KodrinAlphaBlendCache::BeginAlphaStates(Display& display) {
    display.SetAlphaTest(false);
    display.SetAlphaBlendEnable(true);
    display.SetDepthWrite(false);
}

// Leaves fixed values, factors 1 and 0, instead of restoring earlier ones as the unsorted cache
// does.
void KodrinAlphaBlendCache::EndAlphaStates(Display& display) {
    display.SetBlendFactors(1, 0);
    display.SetAlphaBlendEnable(false);
    display.SetAlphaTest(false);
    display.SetDepthWrite(true);
}

// Walks the current set from the last bucket down to 0, and each bucket from its largest key down,
// so drawing goes back to front. Factors are set again per entry, so a change made by one
// material's draw does not carry into the next. Each bucket is emptied once drawn, so Render
// drains the set.
void KodrinAlphaBlendCache::Render(Display& display, Viewport* viewport) {
    BeginAlphaStates(display);
    for (int bucket = kBucketsPerSet - 1; bucket >= 0; --bucket) {
        Bucket& entries = buckets_[currentSet_ + bucket];
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            AlphaEntry& entry = *it->second;
            display.SetBlendFactors(kBlendSource, kBlendDestination);
            if (!entry.sortedIndices.empty()) {
                entry.material->RenderPrimitives(
                    display, viewport, entry.chunk, entry.lights, entry.model,
                    static_cast<int>(entry.sortedIndices.size()), entry.sortedIndices.data(),
                    entry.primitiveCount, entry.primitiveType, -1);
            } else {
                entry.material->RenderChunk(display, viewport, entry.chunk, entry.lights,
                                            entry.model, -1);
            }
        }
        EmptyBucket(entries);
    }
    EndAlphaStates(display);
}

// Empties only the current set; enclosing nested sets keep their entries.
void KodrinAlphaBlendCache::Reset() {
    for (int bucket = 0; bucket < kBucketsPerSet; ++bucket)
        EmptyBucket(buckets_[currentSet_ + bucket]);
}

bool KodrinAlphaBlendCache::IsEmpty() const {
    for (int bucket = 0; bucket < kBucketsPerSet; ++bucket) {
        if (!buckets_[currentSet_ + bucket].empty()) return false;
    }
    return true;
}

// An out-of-range bucket number gives 0 instead of indexing.
size_t KodrinAlphaBlendCache::GetBucketCount(int bucket) const {
    if (bucket < 0 || bucket >= kBucketsPerSet) return 0;
    return buckets_[currentSet_ + bucket].size();
}

// Only nested calls push a new set. The vector grows to fit it, and Reset clears entries left from
// an earlier nesting. Each call must pair with a Leave that has the same nested flag.
void KodrinAlphaBlendCache::Enter(Display&, Viewport*, bool nested) {
    if (!nested) return;
    currentSet_ += kBucketsPerSet;
    if (buckets_.size() < static_cast<size_t>(currentSet_ + kBucketsPerSet)) {
        const size_t wanted = static_cast<size_t>(currentSet_ + kBucketsPerSet);
        buckets_.reserve((wanted + kBucketGrowth - 1) / kBucketGrowth * kBucketGrowth);
        buckets_.resize(wanted);
    }
    Reset();
}

// Draws and drains the nested set, then returns to the enclosing set; at the outermost set it does
// nothing.
void KodrinAlphaBlendCache::Leave(Display& display, Viewport* viewport, bool nested) {
    if (!nested || currentSet_ == 0) return;
    Render(display, viewport);
    currentSet_ -= kBucketsPerSet;
}

// Truncates distance x bucketScale_, so a scale of 0.5 and distance 100 give 50. Negative or NaN
// products, or those of 1e9 or more, give 0.
void KodrinAlphaBlendCache::SetFarDistance(float distance) {
    farDistance_ = distance;
    const float buckets = distance * bucketScale_;
    farBucketCount_ = buckets >= 0 && buckets < 1e9f ? static_cast<int>(buckets) : 0;
}

namespace {

// Holds the most recently constructed unsorted cache; it is null before any exists and after the
// registered one is destroyed.
AlphaBlendCacheUnsorted* g_unsortedInstance = nullptr;

} // namespace

AlphaBlendCacheUnsorted::AlphaBlendCacheUnsorted() : RenderingCache(kName, kPriority) {
    g_unsortedInstance = this;
}

// Cleared only if it still points here, so destroying an older instance keeps a newer one
// registered.
AlphaBlendCacheUnsorted::~AlphaBlendCacheUnsorted() {
    if (g_unsortedInstance == this) g_unsortedInstance = nullptr;
}

AlphaBlendCacheUnsorted* AlphaBlendCacheUnsorted::Instance() {
    return g_unsortedInstance;
}

// The four vectors run in parallel by index, so they are always cleared together.
void AlphaBlendCacheUnsorted::Reset() {
    chunks_.clear();
    materials_.clear();
    matrices_.clear();
    lights_.clear();
}

// Appends in call order. A skipped call touches no vector, which keeps the four aligned.
void AlphaBlendCacheUnsorted::AddChunk(Display&, Viewport*, Material* material,
                                       GeometryChunk* chunk, const LightList* lights,
                                       const Matrix4* model) {
    if (!material || !chunk) return;
    chunks_.push_back(chunk);
    materials_.push_back(material);
    matrices_.push_back(model);
    lights_.push_back(lights);
}

// Saves the current blend factors so that EndAlphaStates can restore them.
void AlphaBlendCacheUnsorted::BeginAlphaStates(Display& display) {
    display.GetBlendFactors(savedSource_, savedDestination_);
    display.SetBlendFactors(kBlendSource, kBlendDestination);
    display.SetAlphaTest(false);
    display.SetAlphaBlendEnable(true);
    display.SetDepthWrite(false);
}

void AlphaBlendCacheUnsorted::EndAlphaStates(Display& display) {
    display.SetBlendFactors(savedSource_, savedDestination_);
    display.SetAlphaBlendEnable(false);
    display.SetAlphaTest(false);
    display.SetDepthWrite(true);
}

// Draws in insertion order with no depth sorting and keeps the lists; only Reset empties them.
void AlphaBlendCacheUnsorted::Render(Display& display, Viewport* viewport) {
    BeginAlphaStates(display);
    for (size_t i = 0; i < chunks_.size(); ++i) {
        materials_[i]->RenderChunk(display, viewport, chunks_[i], lights_[i], matrices_[i], -1);
    }
    EndAlphaStates(display);
}

} // namespace Kiv
