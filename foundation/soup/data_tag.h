// TDBDataTag: the in-memory leaf node, a type code and its value. A value set through
// SetData is a shared block; a tag made by WithBytes holds a copy of its bytes in the node's
// own allocation, so the setters and the text reader make one allocation per tag. Either
// way a new value replaces the bytes seen, never edits them: bytes held in the node stay as
// they were when SetData moves the tag to a shared block.
#pragma once

#include "foundation/soup/chunk.h"

class TDBDataTag : public ACSChunk {
  public:
    TDBDataTag() = default;
    // A new tag of type holding a copy of size bytes; no bytes (size 0 or no source) as
    // SetData with a null value gives.
    static ACSChunkRef WithBytes(ACSTagType type, uint32_t size, const void* bytes);

    const uint8_t* GetData() const override { return data_; }
    uint32_t GetDataSize() const override { return size_; }
    ACSTagType GetType() const override { return type_; }
    void SetData(ACSTagType type, const ACSRawDataRef& data) override;

    // Tags made by WithBytes are larger than the class: they go back as one block.
    static void operator delete(void* memory) { ::operator delete(memory); }

  private:
    ACSRawDataRef value_; // the shared block, or null when the bytes are held in the node
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    ACSTagType type_ = ACSTagType::Null;
};
