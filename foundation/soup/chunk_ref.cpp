// The handle itself: references, the null test, and the operations that edit a handle's
// tree structure (remove, ensure, copy) rather than read or write tag values.
#include "foundation/soup/chunk_ref.h"

#include <utility>

#include "foundation/soup/chunk.h"
#include "foundation/soup/container_tag.h"

ACSChunkRef::ACSChunkRef(const ACSChunkRef& other) : chunk_(other.chunk_) {
    if (chunk_) chunk_->AddRef();
}

// Taking the new reference before dropping the old keeps the node alive when a handle is assigned
// to itself or to a handle that only the old node's tree still holds.
ACSChunkRef& ACSChunkRef::operator=(const ACSChunkRef& other) {
    if (other.chunk_) other.chunk_->AddRef();
    ReferenceCountMP::ReleaseRef(std::exchange(chunk_, other.chunk_));
    return *this;
}

ACSChunkRef& ACSChunkRef::operator=(ACSChunkRef&& other) noexcept {
    if (this != &other)
        ReferenceCountMP::ReleaseRef(std::exchange(chunk_, std::exchange(other.chunk_, nullptr)));
    return *this;
}

ACSChunkRef ACSChunkRef::Adopt(ACSChunk* created) {
    return ACSChunkRef(created);
}

ACSChunkRef ACSChunkRef::Share(ACSChunk* chunk) {
    if (chunk) chunk->AddRef();
    return ACSChunkRef(chunk);
}

void ACSChunkRef::Release() {
    ReferenceCountMP::ReleaseRef(std::exchange(chunk_, nullptr));
}

bool ACSChunkRef::IsNull() const {
    return ACSChunk::IsNullNode(chunk_);
}

void ACSChunkRef::RemoveNamedTag(const Kiv::PString& name) {
    if (!chunk_) return;
    ACSChunkRef child = chunk_->GetNamedChunkConst(name);
    // A missing name comes back as the shared null chunk, and only then is nothing removed; a
    // type-0 child of that name is a node of its own and is still removed.
    if (child.IsSameNode(ACSChunk::NullChunk())) return;
    chunk_->RemoveChild(child);
}

void ACSChunkRef::RemoveTag(const ACSChunkRef& chunk) {
    if (chunk_) chunk_->RemoveChild(chunk);
}

Kiv::PString ACSChunkRef::GetUniqueTagName() const {
    // An empty handle names no tag, so it gives "0".
    return Kiv::PString::Setf("%d", chunk_ ? chunk_->FirstUnusedNumber() : 0);
}

void ACSChunkRef::EnsureContainer() {
    // The new node's creator reference becomes the handle's own, as with Adopt.
    if (!chunk_) chunk_ = new TDBContainerTag();
}

ACSChunkRef ACSChunkRef::GetContainer() {
    EnsureContainer();
    return *this;
}

bool ACSChunkRef::CopyFrom(const ACSChunkRef& source) {
    // The copy is built in a fresh container and the handle is replaced only once it is whole, so
    // a refused copy leaves the handle unchanged; an empty source gives a new empty container.
    ACSChunkRef copy = Adopt(new TDBContainerTag());
    if (source.chunk_ && !ACSChunk::DeepCopyInto(copy, source)) return false;
    *this = std::move(copy);
    return true;
}

ACSChunkRef ACSChunkRef::FromNonNull(const ACSChunkRef& chunk) {
    return chunk.IsNull() ? ACSChunkRef() : chunk;
}
