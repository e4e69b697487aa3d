// The in-memory container: the node interface over its child list, and the holder records
// its child containers keep of it.
#include "foundation/soup/container_tag.h"

#include "foundation/soup/data_tag.h"

// Each in-memory child container forgets this one as a holder, so a later walk up in Holds cannot
// reach a container that is gone.
TDBContainerTag::~TDBContainerTag() {
    children_.ForEachNode([this](const ACSChunk* child) {
        if (ContainerHolders* holders = HoldersOf(child)) holders->Remove(this);
    });
}

const TDBContainerTag* TDBContainerTag::InMemory(const ACSChunk* chunk) {
    // The type test turns away data tags without a cast; the cast then turns away containers of
    // other kinds, such as the binary views.
    if (!chunk || chunk->GetType() != ACSTagType::Container) return nullptr;
    return dynamic_cast<const TDBContainerTag*>(chunk);
}

ContainerHolders* TDBContainerTag::HoldersOf(const ACSChunk* chunk) {
    const TDBContainerTag* container = InMemory(chunk);
    return container ? &container->holders_ : nullptr;
}

ACSChunkRef TDBContainerTag::GetNamedChunkConst(const Kiv::PString& name) const {
    ACSChunkRef chunk = children_.FindName(name);
    // An absent name gives an empty reference from the list, which becomes the null chunk that
    // callers test for.
    return chunk.Get() ? chunk : NullChunk();
}

ACSChunkRef TDBContainerTag::GetNamedChunk(const Kiv::PString& name) {
    return GetNamedChunkConst(name);
}

int32_t TDBContainerTag::CountChildren() const {
    return children_.Count();
}

bool TDBContainerTag::GetIndexedChild(int32_t index, Kiv::PString& name, ACSChunkRef& chunk) const {
    // Past the end, the base answer clears name and chunk and gives false.
    if (children_.At(index, name, chunk)) return true;
    return ACSChunk::GetIndexedChild(index, name, chunk);
}

void TDBContainerTag::SortChildren() {
    if (children_.Count() < 2) return;
    children_.SortByName();
}

void TDBContainerTag::SwapChildren(const ACSChunkRef& a, const ACSChunkRef& b) {
    children_.SwapChunks(a.Get(), b.Get());
}

void TDBContainerTag::AddChild(const Kiv::PString& name, const ACSChunkRef& chunk) {
    if (!chunk.Get()) return;
    children_.Append(name, chunk);
    // One holder count per entry: a sub-soup S added twice to P has P counted 2, so removing one
    // entry still leaves P as S's holder.
    if (ContainerHolders* holders = HoldersOf(chunk.Get())) holders->Add(this);
}

void TDBContainerTag::RemoveChild(const ACSChunkRef& chunk) {
    // The child may be the last reference to a subtree: it goes once the list is whole.
    const ACSChunkRef removed = children_.RemoveFirstHolding(chunk.Get());
    // The record is updated from what was really removed, so a chunk that no child holds changes
    // no record.
    if (ContainerHolders* holders = HoldersOf(removed.Get())) holders->Remove(this);
}

ACSChunkRef TDBContainerTag::CreateTag(ACSTagType type, const ACSRawDataRef& data) {
    // A container starts empty and data is not used; any other type becomes a data tag holding
    // data.
    if (type == ACSTagType::Container) return ACSChunkRef::Adopt(new TDBContainerTag());
    ACSChunkRef tag = ACSChunkRef::Adopt(new TDBDataTag());
    tag->SetData(type, data);
    return tag;
}
