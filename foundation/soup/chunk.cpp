// The base node's "nothing here" answers, the shared null chunk, the deep copy that every
// soup copy goes through and the walks that bound a soup before it is used whole.
#include "foundation/soup/chunk.h"

#include <algorithm>
#include <vector>

#include "foundation/soup/soup_depth.h"
#include "foundation/soup/soup_walk_budget.h"

ACSChunkRef ACSChunk::GetNamedChunkConst(const Kiv::PString&) const {
    return NullChunk();
}

ACSChunkRef ACSChunk::GetNamedChunk(const Kiv::PString&) {
    return NullChunk();
}

int32_t ACSChunk::CountChildren() const {
    return 0;
}

bool ACSChunk::GetIndexedChild(int32_t, Kiv::PString& name, ACSChunkRef& chunk) const {
    name = Kiv::PString();
    chunk = NullChunk();
    return false;
}

void ACSChunk::SortChildren() {}

void ACSChunk::SwapChildren(const ACSChunkRef&, const ACSChunkRef&) {}

void ACSChunk::AddChild(const Kiv::PString&, const ACSChunkRef&) {}

void ACSChunk::RemoveChild(const ACSChunkRef&) {}

ACSChunkRef ACSChunk::CreateTag(ACSTagType, const ACSRawDataRef&) {
    return NullChunk();
}

const uint8_t* ACSChunk::GetData() const {
    return nullptr;
}

uint32_t ACSChunk::GetDataSize() const {
    return 0;
}

ACSTagType ACSChunk::GetType() const {
    return ACSTagType::Null;
}

void ACSChunk::SetData(ACSTagType, const ACSRawDataRef&) {}

int32_t ACSChunk::FirstUnusedNumber() const {
    int32_t n = 0;
    while (n < INT32_MAX && !IsNullNode(GetNamedChunkConst(Kiv::PString::Setf("%d", n)).Get()))
        ++n;
    return n;
}

namespace {

// Never released: the process keeps its first reference for its whole life.
ACSChunk* NullInstance() {
    static ACSChunk* const instance = new ACSChunk();
    return instance;
}

} // namespace

ACSChunkRef ACSChunk::NullChunk() {
    return ACSChunkRef::Share(NullInstance());
}

bool ACSChunk::IsNullNode(const ACSChunk* chunk) {
    return !chunk || chunk == NullInstance() || chunk->GetType() == ACSTagType::Null;
}

ACSRawDataRef ACSChunk::GetRawData(const ACSChunkRef& chunk) {
    if (!chunk.Get()) return ACSRawDataRef();
    return ACSRawDataRef::Borrow(chunk->GetDataSize(), chunk->GetData(), chunk);
}

namespace {

// Removes every child, last first. Stops when a removal takes nothing away, so a node
// that cannot remove a child it lists cannot hold the copy in a loop.
void RemoveAllChildren(ACSChunk& node) {
    for (int32_t count = node.CountChildren(); count > 0;) {
        Kiv::PString name;
        ACSChunkRef child;
        node.GetIndexedChild(count - 1, name, child);
        node.RemoveChild(child);
        const int32_t left = node.CountChildren();
        if (left >= count) return;
        count = left;
    }
}

// Copies source's children, which lie at level, and their subtrees.
void CopyTree(ACSChunk& destination, const ACSChunkRef& source, int level) {
    if (source->GetType() != ACSTagType::Null)
        destination.SetData(source->GetType(), ACSChunk::GetRawData(source));
    RemoveAllChildren(destination);
    // The walk before the copy found nothing deeper; this keeps the recursion bounded even
    // if the source changed since.
    if (level > kMaxSoupDepth) return;
    const int32_t count = source->CountChildren();
    for (int32_t i = 0; i < count; ++i) {
        Kiv::PString name;
        ACSChunkRef child;
        if (!source->GetIndexedChild(i, name, child)) continue;
        ACSChunkRef copy = destination.CreateTag(child->GetType(), ACSChunk::GetRawData(child));
        if (!copy.Get() || copy.Get() == NullInstance()) continue;
        CopyTree(*copy.Get(), child, level + 1);
        destination.AddChild(name, copy);
    }
}

// What one walk of a soup counts and where it stops.
struct Walk {
    SoupWalkBudget budget;
    // When set, a container already on the path is not entered again.
    std::vector<const ACSChunk*>* path = nullptr;
    // When set, a container at the last level that is not empty fails the walk.
    bool refuseDeeper = false;
};

// Counts the children of node, which lie at level, and their subtrees; false past a bound.
bool WalkFits(const ACSChunk& node, int level, Walk& walk) {
    const int32_t count = node.CountChildren();
    for (int32_t i = 0; i < count; ++i) {
        Kiv::PString name;
        ACSChunkRef child;
        if (!node.GetIndexedChild(i, name, child) || !child.Get()) continue;
        if (!walk.budget.Visit()) return false;
        if (level >= kMaxSoupDepth) {
            if (walk.refuseDeeper && child->CountChildren() > 0) return false;
            continue;
        }
        std::vector<const ACSChunk*>* path = walk.path;
        if (path && std::find(path->begin(), path->end(), child.Get()) != path->end()) continue;
        if (path) path->push_back(child.Get());
        const bool fits = WalkFits(*child.Get(), level + 1, walk);
        if (path) path->pop_back();
        if (!fits) return false;
    }
    return true;
}

} // namespace

bool ACSChunk::DeepCopyInto(const ACSChunkRef& destination, const ACSChunkRef& source) {
    if (!destination.Get() || !source.Get()) return true;
    Walk walk;
    walk.refuseDeeper = true;
    if (!WalkFits(*source.Get(), 0, walk)) return false;
    CopyTree(*destination.Get(), source, 0);
    return true;
}

bool ACSChunk::FitsWalkBound(const ACSChunkRef& root, bool stopWhereItRecurs) {
    if (!root.Get()) return true;
    std::vector<const ACSChunk*> path{root.Get()};
    Walk walk;
    if (stopWhereItRecurs) walk.path = &path;
    return WalkFits(*root.Get(), 0, walk);
}
