// The child list of an in-memory container: entries, holes and the two indexes. Short lists
// erase in place; long ones leave holes, except at the end, so that replacing the last tag
// (a name set again and again) leaves none.
#include "foundation/soup/child_list.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/soup/chunk.h"

namespace {

// Lists longer than this keep indexes.
constexpr size_t kIndexedFrom = 32;
// Entries gathered for a new list are copied into a block of their size, and the gathering
// vector kept for the next list, up to this many; a longer gathering becomes the list.
constexpr size_t kTakenWhole = 4096;
// Holes beyond the live entries by this many are closed up by the next removal.
constexpr uint32_t kHoleSlack = 64;

} // namespace

ChildList::~ChildList() {
    std::vector<ACSChildEntry> gone;
    gone.swap(entries_);
    indexes_.reset();
    live_ = 0;
}

bool ChildList::At(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const {
    if (index < 0 || index >= live_) return false;
    if (HasHoles()) Settle();
    const ACSChildEntry& entry = entries_[static_cast<size_t>(index)];
    name = entry.name;
    chunk = entry.chunk;
    return true;
}

ACSChunkRef ChildList::FindName(const Kiv::PString& name) const {
    if (!HasHoles()) return FindNameUnlocked(name);
    const std::lock_guard<std::mutex> guard(indexes_->settling);
    return FindNameUnlocked(name);
}

ACSChunkRef ChildList::FindNameUnlocked(const Kiv::PString& name) const {
    const uint32_t slot = FirstOfName(name.Identity());
    return slot < entries_.size() ? entries_[slot].chunk : ACSChunkRef();
}

uint32_t ChildList::FirstOfName(const void* name) const {
    if (!indexes_) return Scan(0, name, NameKey);
    const IdentityIndex::Holders* found = indexes_->byName.Find(name);
    return found ? found->first : static_cast<uint32_t>(entries_.size());
}

void ChildList::Append(const Kiv::PString& name, const ACSChunkRef& chunk) {
    entries_.push_back(ACSChildEntry{name, chunk});
    ++live_;
    const auto slot = static_cast<uint32_t>(entries_.size() - 1);
    if (!indexes_) {
        if (entries_.size() > kIndexedFrom) RebuildIndexes();
        return;
    }
    indexes_->byName.Add(name.Identity(), slot);
    if (indexes_->nodesIndexed) indexes_->byNode.Add(chunk.Get(), slot);
}

void ChildList::TakeLastOfEachName(std::vector<ACSChildEntry>& entries) {
    if (entries.size() > kTakenWhole) {
        entries_.swap(entries);
        IndexLastOfEachName();
        return;
    }
    entries_.reserve(entries.size());
    if (entries.size() > kIndexedFrom) {
        std::move(entries.begin(), entries.end(), std::back_inserter(entries_));
        entries.clear();
        IndexLastOfEachName();
        return;
    }
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const void* name = NameKey(*entry);
        const bool later = std::any_of(entry + 1, entries.end(), [name](const ACSChildEntry& e) {
            return NameKey(e) == name;
        });
        if (!later) entries_.push_back(std::move(*entry));
    }
    entries.clear();
    live_ = static_cast<int32_t>(entries_.size());
}

void ChildList::IndexLastOfEachName() {
    indexes_ = std::make_unique<Indexes>();
    IdentityIndex& names = indexes_->byName;
    names.Reserve(entries_.size());
    bool repeated = false;
    for (auto slot = static_cast<uint32_t>(entries_.size()); slot-- > 0;) {
        const void* name = NameKey(entries_[slot]);
        if (!names.Find(name)) {
            names.Add(name, slot);
            continue;
        }
        entries_[slot] = ACSChildEntry{};
        repeated = true;
    }
    if (repeated) {
        std::erase_if(entries_, [](const ACSChildEntry& entry) { return !entry.chunk.Get(); });
        if (entries_.size() > kIndexedFrom)
            RebuildIndexes();
        else
            indexes_.reset();
    }
    live_ = static_cast<int32_t>(entries_.size());
}

ACSChunkRef ChildList::Replace(const Kiv::PString& name, const ACSChunkRef& chunk) {
    ACSChunkRef removed;
    const uint32_t slot = live_ == 0 ? 0 : FirstOfName(name.Identity());
    if (slot < entries_.size()) {
        const ACSChunk* node = entries_[slot].chunk.Get();
        // A node that only this entry holds is held by no earlier entry either.
        if (node->RefCount() != 1)
            removed = RemoveFirstHolding(ACSChunk::IsNullChunk(node) ? nullptr : node);
        else if (indexes_)
            removed = RemoveAt(slot);
        else
            removed = EraseAt(slot);
    }
    if (chunk.Get()) Append(name, chunk);
    return removed;
}

ACSChunkRef ChildList::RemoveFirstHolding(const ACSChunk* node) {
    if (!node) return ACSChunkRef();
    if (!indexes_) {
        const uint32_t slot = Scan(0, node, NodeKey);
        return slot < entries_.size() ? EraseAt(slot) : ACSChunkRef();
    }
    if (!indexes_->nodesIndexed) IndexNodes();
    const IdentityIndex::Holders* found = indexes_->byNode.Find(node);
    return found ? RemoveAt(found->first) : ACSChunkRef();
}

ACSChunkRef ChildList::EraseAt(uint32_t slot) {
    ACSChunkRef removed = std::move(entries_[slot].chunk);
    entries_.erase(entries_.begin() + slot);
    --live_;
    return removed;
}

ACSChunkRef ChildList::RemoveAt(uint32_t slot) {
    ACSChildEntry& entry = entries_[slot];
    Unindex(indexes_->byName, slot, NameKey(entry), NameKey);
    Unindex(indexes_->byNode, slot, NodeKey(entry), NodeKey);
    ACSChunkRef removed = std::move(entry.chunk);
    entry.name = Kiv::PString();
    --live_;
    std::atomic<uint32_t>& holes = indexes_->holes;
    if (slot + 1 < entries_.size()) {
        holes.fetch_add(1, std::memory_order_relaxed);
    } else {
        entries_.pop_back();
        while (!entries_.empty() && !entries_.back().chunk.Get()) {
            entries_.pop_back();
            holes.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    if (holes.load(std::memory_order_relaxed) > static_cast<uint32_t>(live_) + kHoleSlack)
        Compact();
    return removed;
}

void ChildList::SwapChunks(const ACSChunk* a, const ACSChunk* b) {
    Compact();
    ACSChildEntry* holdsA = nullptr;
    ACSChildEntry* holdsB = nullptr;
    for (ACSChildEntry& entry : entries_) {
        if (entry.chunk.Get() == a)
            holdsA = &entry;
        else if (entry.chunk.Get() == b)
            holdsB = &entry;
    }
    if (!holdsA || !holdsB) return;
    std::swap(holdsA->chunk, holdsB->chunk);
    if (indexes_) RebuildIndexes();
}

void ChildList::SortByName() {
    Compact();
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ACSChildEntry& a, const ACSChildEntry& b) {
                         return a.name.View() < b.name.View();
                     });
    if (indexes_) RebuildIndexes();
}

template <class Key> uint32_t ChildList::Scan(uint32_t from, const void* key, Key keyOf) const {
    const auto size = static_cast<uint32_t>(entries_.size());
    for (uint32_t slot = from; slot < size; ++slot)
        if (entries_[slot].chunk.Get() && keyOf(entries_[slot]) == key) return slot;
    return size;
}

template <class Key>
void ChildList::Unindex(IdentityIndex& index, uint32_t slot, const void* key, Key keyOf) {
    IdentityIndex::Holders* holders = index.Find(key);
    if (!holders) return;
    if (holders->count == 1) {
        index.Erase(key);
        return;
    }
    --holders->count;
    if (holders->first == slot) holders->first = Scan(slot + 1, key, keyOf);
}

void ChildList::RebuildIndexes() const {
    if (!indexes_) indexes_ = std::make_unique<Indexes>();
    indexes_->byName.Clear();
    for (uint32_t slot = 0; slot < entries_.size(); ++slot)
        if (entries_[slot].chunk.Get()) indexes_->byName.Add(NameKey(entries_[slot]), slot);
    if (indexes_->nodesIndexed) IndexNodes();
}

void ChildList::IndexNodes() const {
    indexes_->byNode.Clear();
    for (uint32_t slot = 0; slot < entries_.size(); ++slot)
        if (entries_[slot].chunk.Get()) indexes_->byNode.Add(NodeKey(entries_[slot]), slot);
    indexes_->nodesIndexed = true;
}

void ChildList::Compact() const {
    if (!HasHoles()) return;
    std::erase_if(entries_, [](const ACSChildEntry& entry) { return !entry.chunk.Get(); });
    RebuildIndexes();
    indexes_->holes.store(0, std::memory_order_release);
}

void ChildList::Settle() const {
    const std::lock_guard<std::mutex> guard(indexes_->settling);
    Compact();
}
