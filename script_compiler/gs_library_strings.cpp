// GSLibraryStrings: the open-addressed entry of a text and the string section's order, sorted once.
#include "script_compiler/gs_library_strings.h"

#include <algorithm>
#include <cstring>

#include "foundation/utils/string_map.h"

namespace {

constexpr size_t kFirstSlots = 1024;

} // namespace

// FNV-1a over the bytes.
uint32_t GSLibraryStrings::HashOf(const char* text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at; ++at)
        hash = (hash ^ *at) * 16777619u;
    return hash;
}

size_t GSLibraryStrings::Locate(const char* text, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.entry < 0) return at;
        if (slot.hash == hash &&
            std::strcmp(entries_[static_cast<size_t>(slot.entry)].key, text) == 0)
            return at;
    }
}

void GSLibraryStrings::Grow() {
    Rehash(slots_.empty() ? kFirstSlots : slots_.size() * 2);
}

void GSLibraryStrings::Reserve(size_t texts) {
    size_t count = slots_.empty() ? kFirstSlots : slots_.size();
    while (count < texts * 2 + 2)
        count *= 2;
    if (count != slots_.size()) Rehash(count);
    entries_.reserve(texts);
}

void GSLibraryStrings::Rehash(size_t count) {
    std::vector<Slot> old(count, Slot{0, -1});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry < 0) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].entry >= 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

int32_t GSLibraryStrings::Find(const char* text) const {
    if (slots_.empty()) return -1;
    const Slot& slot = slots_[Locate(text, HashOf(text))];
    return slot.entry < 0 ? -1 : entries_[static_cast<size_t>(slot.entry)].index;
}

bool GSLibraryStrings::Insert(const char* key, int32_t index) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = HashOf(key);
    Slot& slot = slots_[Locate(key, hash)];
    if (slot.entry >= 0) return false;
    slot = Slot{hash, static_cast<int32_t>(entries_.size())};
    entries_.push_back({key, index});
    textBytes_ += std::strlen(key) + 1;
    return true;
}

namespace {

// A text with the 8 bytes that follow its bucket's common prefix, as one number that orders
// as strcmp orders those bytes (zeros after the text's end).
struct Keyed {
    uint64_t key;
    GSLibraryStrings::Entry entry;
};

uint64_t KeyAt(const char* text, size_t offset) {
    uint64_t key = 0;
    const char* at = text + offset;
    for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<unsigned char>(*at);
        key = key << 8 | byte;
        if (byte != 0) ++at;
    }
    return key;
}

size_t CommonPrefix(const char* a, const char* b) {
    size_t n = 0;
    while (a[n] != '\0' && a[n] == b[n])
        ++n;
    return n;
}

// One bucket in strcmp order. Every text shares the first `shared` bytes, so the keys decide
// unless they are equal without a text ending in them.
void SortBucket(Keyed* begin, Keyed* end) {
    if (end - begin < 2) return;
    size_t shared = std::strlen(begin->entry.key);
    for (const Keyed* at = begin + 1; at != end; ++at)
        shared = std::min(shared, CommonPrefix(begin->entry.key, at->entry.key));
    for (Keyed* at = begin; at != end; ++at)
        at->key = KeyAt(at->entry.key, shared);
    std::sort(begin, end, [shared](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if ((a.key & 0xFF) == 0) return false;
        return std::strcmp(a.entry.key + shared + 8, b.entry.key + shared + 8) < 0;
    });
}

} // namespace

// The texts are dealt to their buckets in one counting pass; each bucket, a 61st of them,
// is then sorted alone.
std::vector<GSLibraryStrings::Entry> GSLibraryStrings::InSectionOrder() const {
    std::vector<uint32_t> buckets(entries_.size());
    std::vector<size_t> starts(kBuckets + 1, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        buckets[i] = Utils::StringMap::Hash(entries_[i].key) % kBuckets;
        ++starts[buckets[i] + 1];
    }
    for (uint32_t b = 0; b < kBuckets; ++b)
        starts[b + 1] += starts[b];
    std::vector<Keyed> keyed(entries_.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < entries_.size(); ++i)
        keyed[next[buckets[i]]++] = Keyed{0, entries_[i]};
    for (uint32_t b = 0; b < kBuckets; ++b)
        SortBucket(keyed.data() + starts[b], keyed.data() + starts[b + 1]);
    std::vector<Entry> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& k : keyed)
        ordered.push_back(k.entry);
    return ordered;
}

void GSLibraryStrings::Clear() {
    slots_.clear();
    entries_.clear();
    textBytes_ = 0;
}
