// The child list of an in-memory container: entries, holes, the two indexes and the count of
// live slots. Short lists erase in place; long ones leave holes, except at the end, so that
// replacing the last tag (a name set again and again) leaves none.
#include "foundation/soup/child_list.h"

#include <algorithm>
#include <utility>

#include "foundation/soup/child_release.h"
#include "foundation/soup/chunk.h"

namespace {

// Lists longer than this keep indexes.
constexpr size_t kIndexedFrom = 32;
// Holes beyond the live entries by this many are closed up by the next removal.
constexpr uint32_t kHoleSlack = 64;

} // namespace

// entries_ is swapped out and live_ zeroed before any child is released, so a destructor that
// reaches this list finds it empty.
ChildList::~ChildList() {
    std::vector<ACSChildEntry> gone;
    gone.swap(entries_);
    indexes_.reset();
    live_ = 0;
    ReleaseChildEntries(gone);
}

bool ChildList::At(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const {
    // index counts live children, not slots.
    if (index < 0 || index >= live_) return false;
    auto slot = static_cast<uint32_t>(index);
    // With holes, the live ordinal is mapped to its slot; without holes the two are the same.
    if (HasHoles()) slot = indexes_->live.FindLive(slot);
    if (slot >= entries_.size()) return false;
    const ACSChildEntry& entry = entries_[slot];
    name = entry.name;
    chunk = entry.chunk;
    return true;
}

ACSChunkRef ChildList::FindName(const Kiv::PString& name) const {
    auto slot = static_cast<uint32_t>(entries_.size());
    if (!indexes_) {
        // Short lists compare name identities, not name bytes.
        slot = Scan(0, name.Identity(), NameKey);
    } else if (const IdentityIndex::Holders* found = indexes_->byName.Find(name.Identity())) {
        slot = found->first;
    }
    return slot < entries_.size() ? entries_[slot].chunk : ACSChunkRef();
}

bool ChildList::NumberUsed(int32_t n) const {
    // A name whose node IsNullNode counts as unused.
    return !ACSChunk::IsNullNode(FindName(Kiv::PString::Setf("%d", n)).Get());
}

void ChildList::NameChanged(const Kiv::PString& name) {
    // Called only where indexes_ exists. The callback lets the number record check the current use
    // of a number.
    indexes_->numbers.Changed(NumberNames::Parse(name.View()),
                              [this](int32_t n) { return NumberUsed(n); });
}

int32_t ChildList::FirstUnusedNumber() const {
    if (indexes_) return indexes_->numbers.FirstUnused();
    // Short lists count up from 0 with one scan per number.
    int32_t n = 0;
    while (n < INT32_MAX && NumberUsed(n))
        ++n;
    return n;
}

void ChildList::Append(const Kiv::PString& name, const ACSChunkRef& chunk) {
    entries_.push_back(ACSChildEntry{name, chunk});
    ++live_;
    const auto slot = static_cast<uint32_t>(entries_.size() - 1);
    if (!indexes_) {
        // The append that takes the list past kIndexedFrom (the 33rd) builds the indexes and
        // counts the numbers from scratch.
        if (entries_.size() <= kIndexedFrom) return;
        RebuildIndexes();
        indexes_->numbers.Recount([this](int32_t n) { return NumberUsed(n); });
        return;
    }
    indexes_->byName.Add(name.Identity(), slot);
    // The node index and the live counts are kept in step only once they exist.
    if (indexes_->nodesIndexed) indexes_->byNode.Add(chunk.Get(), slot);
    if (indexes_->liveCounted) indexes_->live.PushBack(true);
    NameChanged(name);
}

ACSChunkRef ChildList::RemoveFirstHolding(const ACSChunk* node) {
    if (!node) return ACSChunkRef();
    if (!indexes_) {
        // Short lists erase in place, shifting the later entries down.
        const uint32_t slot = Scan(0, node, NodeKey);
        if (slot >= entries_.size()) return ACSChunkRef();
        ACSChunkRef removed = std::move(entries_[slot].chunk);
        entries_.erase(entries_.begin() + slot);
        --live_;
        return removed;
    }
    // The first removal from a long list builds the node index.
    if (!indexes_->nodesIndexed) IndexNodes();
    const IdentityIndex::Holders* found = indexes_->byNode.Find(node);
    return found ? RemoveAt(found->first) : ACSChunkRef();
}

ACSChunkRef ChildList::RemoveAt(uint32_t slot) {
    ACSChildEntry& entry = entries_[slot];
    // Both indexes are updated while the entry still holds the name and chunk they are keyed by.
    Unindex(indexes_->byName, slot, NameKey(entry), NameKey);
    Unindex(indexes_->byNode, slot, NodeKey(entry), NodeKey);
    ACSChunkRef removed = std::move(entry.chunk);
    // The name is cleared before NameChanged runs, so its re-check through FindName no longer
    // finds this entry.
    NameChanged(std::exchange(entry.name, Kiv::PString()));
    --live_;
    // Removing the last slot leaves no hole; any other slot becomes one.
    if (slot + 1 < entries_.size())
        AddHole(slot);
    else
        DropLast();
    // For example, with 10 live children the list compacts once holes exceed 74.
    if (indexes_->holes > static_cast<uint32_t>(live_) + kHoleSlack) Compact();
    return removed;
}

void ChildList::AddHole(uint32_t slot) {
    // The first hole builds the live counts from the entries; this slot's chunk has already been
    // moved out, so it counts as a hole.
    ++indexes_->holes;
    if (indexes_->liveCounted) {
        indexes_->live.MarkHole(slot);
        return;
    }
    indexes_->live.Build(static_cast<uint32_t>(entries_.size()),
                         [this](uint32_t at) { return entries_[at].chunk.Get() != nullptr; });
    indexes_->liveCounted = true;
}

void ChildList::DropLast() {
    PopEntry();
    // Holes exposed at the end are popped too, so the last entry is always live.
    while (!entries_.empty() && !entries_.back().chunk.Get()) {
        PopEntry();
        --indexes_->holes;
    }
}

void ChildList::PopEntry() {
    entries_.pop_back();
    if (indexes_->liveCounted) indexes_->live.PopBack();
}

void ChildList::SwapChunks(const ACSChunk* a, const ACSChunk* b) {
    // If a and b are the same node, only holdsA is set and nothing is swapped.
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
    if (!indexes_) return;
    // The node index changes, and so may the node type under each name, which NumberUsed looks at.
    RebuildIndexes();
    NameChanged(holdsA->name);
    NameChanged(holdsB->name);
}

void ChildList::SortByName() {
    // Compacting first keeps holes out of the sort; the set of names is unchanged, so the number
    // record needs no update.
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
    // The first holder is the lowest slot, so the next one lies after it.
    if (holders->first == slot) holders->first = Scan(slot + 1, key, keyOf);
}

void ChildList::RebuildIndexes() {
    if (!indexes_) indexes_ = std::make_unique<Indexes>();
    indexes_->byName.Clear();
    for (uint32_t slot = 0; slot < entries_.size(); ++slot)
        if (entries_[slot].chunk.Get()) indexes_->byName.Add(NameKey(entries_[slot]), slot);
    if (indexes_->nodesIndexed) IndexNodes();
}

void ChildList::IndexNodes() {
    indexes_->byNode.Clear();
    for (uint32_t slot = 0; slot < entries_.size(); ++slot)
        if (entries_[slot].chunk.Get()) indexes_->byNode.Add(NodeKey(entries_[slot]), slot);
    indexes_->nodesIndexed = true;
}

void ChildList::Compact() {
    if (!HasHoles()) return;
    // The live counts are dropped together with the holes and are rebuilt by the next AddHole.
    std::erase_if(entries_, [](const ACSChildEntry& entry) { return !entry.chunk.Get(); });
    RebuildIndexes();
    indexes_->holes = 0;
    indexes_->live.Clear();
    indexes_->liveCounted = false;
}
