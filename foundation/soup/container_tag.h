// TDBContainerTag: the in-memory container node. Children keep insertion order; names are
// interned, so a lookup compares identities and takes the first child of the name, and
// nothing stops a name from repeating. The child list indexes names and nodes, so looking up,
// replacing and reading children by index cost the same in a container of any size.
// A container also records the in-memory containers that hold it (container_holders.h), so
// that the test made before a sub-soup is stored can walk up from its new parent.
#pragma once

#include <vector>

#include "foundation/soup/child_list.h"
#include "foundation/soup/chunk.h"
#include "foundation/soup/container_holders.h"

class TDBContainerTag : public ACSChunk {
  public:
    TDBContainerTag() = default;
    // Leaves the holder records of its child containers; the children go through the
    // thread's release queue, however deep the tree.
    ~TDBContainerTag() override;

    // The container as an in-memory container, or null for any other node.
    static const TDBContainerTag* InMemory(const ACSChunk* chunk);
    // Appends every in-memory container holding this one, each once.
    void CopyHoldersTo(std::vector<const ACSChunk*>& out) const { holders_.CopyTo(out); }

    ACSChunkRef GetNamedChunkConst(const Kiv::PString& name) const override;
    ACSChunkRef GetNamedChunk(const Kiv::PString& name) override;
    int32_t CountChildren() const override;
    bool GetIndexedChild(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const override;
    // Ascending by the names' bytes; children of one name keep their order.
    void SortChildren() override;
    void SwapChildren(const ACSChunkRef& a, const ACSChunkRef& b) override;
    void AddChild(const Kiv::PString& name, const ACSChunkRef& chunk) override;
    void RemoveChild(const ACSChunkRef& chunk) override;
    // Type 1: a new empty container; any other type: a new data tag holding data.
    ACSChunkRef CreateTag(ACSTagType type, const ACSRawDataRef& data) override;
    ACSTagType GetType() const override { return ACSTagType::Container; }
    int32_t FirstUnusedNumber() const override { return children_.FirstUnusedNumber(); }

  private:
    // The holder record of chunk, or null when chunk is no in-memory container.
    static ContainerHolders* HoldersOf(const ACSChunk* chunk);

    mutable ContainerHolders holders_;
    ChildList children_;
};
