// The in-memory leaf: setting a value shares the caller's block; a tag made with its bytes
// keeps them right after the node.
#include "foundation/soup/data_tag.h"

#include <cstring>
#include <new>

ACSChunkRef TDBDataTag::WithBytes(ACSTagType type, uint32_t size, const void* bytes) {
    const uint32_t kept = bytes ? size : 0;
    void* memory = ::operator new(sizeof(TDBDataTag) + kept);
    auto* tag = new (memory) TDBDataTag();
    tag->type_ = type;
    if (kept != 0) {
        auto* held = static_cast<uint8_t*>(memory) + sizeof(TDBDataTag);
        std::memcpy(held, bytes, kept);
        tag->data_ = held;
        tag->size_ = kept;
    }
    return ACSChunkRef::Adopt(tag);
}

void TDBDataTag::SetData(ACSTagType type, const ACSRawDataRef& data) {
    type_ = type;
    value_ = data;
    data_ = value_.Data();
    size_ = value_.Size();
}
