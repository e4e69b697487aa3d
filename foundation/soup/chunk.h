// ACSChunk: a node of a config soup tree. Inner nodes are containers of ordered, named
// children (names may repeat); leaves hold a typed value as a shared byte block. The base
// class is concrete: it is the shared null chunk, an empty tag with no children, and gives
// the "nothing here" answer to every operation. TDBContainerTag and TDBDataTag are the
// in-memory nodes; the binary soup views implement the same interface over a file's bytes.
#pragma once

#include <cstdint>

#include "engine/pstring.h"
#include "foundation/results/reference_count_mp.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/soup/raw_data.h"
#include "foundation/soup/tag_type.h"

class ACSChunk : public ReferenceCountMP {
  public:
    ACSChunk() = default;
    ~ACSChunk() override = default;

    virtual ACSChunkRef GetNamedChunkConst(const Kiv::PString& name) const;
    virtual ACSChunkRef GetNamedChunk(const Kiv::PString& name);
    virtual int32_t CountChildren() const;
    // The index-th child and its name; false, the empty name and the null chunk when
    // there is none.
    virtual bool GetIndexedChild(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const;
    virtual void SortChildren();
    // The children holding a and b (the last of each) exchange their chunks; names stay.
    virtual void SwapChildren(const ACSChunkRef& a, const ACSChunkRef& b);
    // Appends; an empty reference is ignored.
    virtual void AddChild(const Kiv::PString& name, const ACSChunkRef& chunk);
    // Removes the first child holding that very node.
    virtual void RemoveChild(const ACSChunkRef& chunk);
    // A new unattached node fit to be a child of this one.
    virtual ACSChunkRef CreateTag(ACSTagType type, const ACSRawDataRef& data);
    virtual const uint8_t* GetData() const;
    virtual uint32_t GetDataSize() const;
    virtual ACSTagType GetType() const;
    virtual void SetData(ACSTagType type, const ACSRawDataRef& data);
    // The lowest n >= 0 for which the first child named "%d" of n is missing or of type 0:
    // tried one by one here, known at once by the in-memory container.
    virtual int32_t FirstUnusedNumber() const;

    // The one shared null chunk, made on first use and kept for the life of the process.
    static ACSChunkRef NullChunk();
    // No node, the null chunk, or a node of type 0.
    static bool IsNullNode(const ACSChunk* chunk);
    // The node's bytes as a value that keeps the node alive.
    static ACSRawDataRef GetRawData(const ACSChunkRef& chunk);
    // Makes destination an independent copy of source's tree: new nodes, shared values.
    // False, with destination untouched, when a walk of source passes kMaxSoupWalkNodes
    // (soup_walk_budget.h) or source holds a tag more than kMaxSoupDepth containers down
    // (a script can nest soups that deep): a copy is whole or not made.
    static bool DeepCopyInto(const ACSChunkRef& destination, const ACSChunkRef& source);
    // Whether a walk of root's tree stays within kMaxSoupWalkNodes. The walk visits what the
    // copy and both writers visit (the root's children at level 0, down to level
    // kMaxSoupDepth), and they ask this first (the copy makes the same walk, which also
    // fails at a container on the last level that is not empty), so they fail before they
    // make or write anything; with stopWhereItRecurs it enters no container that lies on
    // its own path, as the text writer does.
    static bool FitsWalkBound(const ACSChunkRef& root, bool stopWhereItRecurs = false);
    // Whether node is root itself or lies anywhere below it. A walk down from root and, when
    // both are in-memory containers, a walk up from node through the holders they record
    // run by turns until one ends (holds_search.cpp), so the cost is that of the cheaper
    // walk. Each node is looked into once, so shared sub-soups cost nothing more and a cycle
    // ends the search. Only in-memory containers record their holders, so the walk up misses
    // a path through a binary soup's added tags: the answer holds for soups made of in-memory
    // containers, the only ones scripts change.
    static bool Holds(const ACSChunkRef& root, const ACSChunk* node);
    // The same, adding to visited the nodes both walks looked into and the links they
    // followed, so that tests can bound what a search costs.
    static bool Holds(const ACSChunkRef& root, const ACSChunk* node, int64_t& visited);
};
