// ChildList: the children of an in-memory container, in insertion order; names may repeat.
// Building a soup looks up and removes by name all the time (every setter first removes the
// earlier tag of its name), so a long list keeps two indexes beside its entries, from a name
// and from a node to the first entry holding it and the number of entries that do; the index
// of nodes is made with the first removal, since a list that is only built never needs it.
// Short lists are scanned instead and carry nothing more than their entries. In a long list
// a removal leaves a hole, so removing never shifts the entries; the holes are closed up
// together once they outnumber the children. While a list has holes it counts its live
// slots (live_slots.h), so a read by index finds its child without closing them: reading
// changes nothing, and readers of one tree may run on several threads. A long list also
// records which of the names "0", "1", ... its tags use (number_names.h), so the first
// unused one is found at once; the record relies on a tag keeping its type once it is in a
// list (setters replace a tag, never retype it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/pstring.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/soup/identity_index.h"
#include "foundation/soup/live_slots.h"
#include "foundation/soup/number_names.h"

struct ACSChildEntry {
    Kiv::PString name;
    ACSChunkRef chunk; // declared last: released before the name; empty in a hole
};

class ChildList {
  public:
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    // The list is empty before the entries go, so a child's destructor finds it empty. The
    // children are released through the thread's release queue (child_release.h), so a
    // chain of any depth goes without nesting.
    ~ChildList();

    int32_t Count() const { return live_; }
    // The index-th child; false when there is none.
    bool At(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const;
    // The chunk of the first child of that name; empty when there is none.
    ACSChunkRef FindName(const Kiv::PString& name) const;
    void Append(const Kiv::PString& name, const ACSChunkRef& chunk);
    // Removes the first child holding that node and hands its chunk back, so the caller
    // drops what may be the last reference to a subtree once the list is whole again.
    ACSChunkRef RemoveFirstHolding(const ACSChunk* node);
    // The last children holding a and b exchange their chunks; names stay.
    void SwapChunks(const ACSChunk* a, const ACSChunk* b);
    // Orders the children by their names' bytes; children of one name keep their order.
    void SortByName();
    // The lowest n whose name "%d" names no child, or only a first child of type 0.
    int32_t FirstUnusedNumber() const;
    // Calls visit with every child's node, in no particular order.
    template <class Visit> void ForEachNode(Visit visit) const {
        for (const ACSChildEntry& entry : entries_)
            if (entry.chunk.Get()) visit(entry.chunk.Get());
    }

  private:
    // What a long list keeps beside its entries.
    struct Indexes {
        IdentityIndex byName;
        IdentityIndex byNode;
        bool nodesIndexed = false;
        NumberNames numbers;
        uint32_t holes = 0;
        // Made with the first hole, kept in step until the holes are closed up.
        LiveSlots live;
        bool liveCounted = false;
    };

    static const void* NameKey(const ACSChildEntry& entry) { return entry.name.Identity(); }
    static const void* NodeKey(const ACSChildEntry& entry) { return entry.chunk.Get(); }

    bool HasHoles() const { return indexes_ && indexes_->holes != 0; }
    // Whether the first child named "%d" of n exists and is not of type 0.
    bool NumberUsed(int32_t n) const;
    // The name may spell a number whose use changed: the record of numbers learns it.
    void NameChanged(const Kiv::PString& name);
    // The first live entry at or after from whose key is key; entries_.size() when none.
    template <class Key> uint32_t Scan(uint32_t from, const void* key, Key keyOf) const;
    // The entry at slot, which held key, goes: the count drops and, when it was the first
    // holder, the next holder becomes the first.
    template <class Key>
    void Unindex(IdentityIndex& index, uint32_t slot, const void* key, Key keyOf);
    // The index of names anew (made when missing), and that of nodes when it was made.
    void RebuildIndexes();
    void IndexNodes();
    ACSChunkRef RemoveAt(uint32_t slot);
    // The entry at slot, not the last, has become a hole.
    void AddHole(uint32_t slot);
    // Drops the last entry, just emptied, and the holes before it.
    void DropLast();
    void PopEntry();
    // Closes the holes.
    void Compact();

    std::vector<ACSChildEntry> entries_;
    std::unique_ptr<Indexes> indexes_; // for lists longer than a few entries
    int32_t live_ = 0;
};
