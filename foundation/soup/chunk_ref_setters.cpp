// The handle's setters. Each copies the caller's value into a new tag (an in-memory tag
// holds the bytes itself) and replaces the first tag of the name by it, appended at the end,
// so a set tag moves to the end.
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/soup/chunk.h"
#include "foundation/soup/chunk_ref.h"

void ACSChunkRef::ReplaceNamedTag(const Kiv::PString& name, ACSTagType type, uint32_t size,
                                  const void* bytes) {
    EnsureContainer();
    chunk_->ReplaceChild(name, chunk_->CreateTagCopying(type, size, bytes));
}

void ACSChunkRef::SetNamedTagInt(const Kiv::PString& name, int32_t value) {
    ReplaceNamedTag(name, ACSTagType::IntArray, sizeof value, &value);
}

void ACSChunkRef::SetNamedTagBool(const Kiv::PString& name, bool flag) {
    SetNamedTagInt(name, flag ? 1 : 0);
}

void ACSChunkRef::SetNamedTagFloat(const Kiv::PString& name, float value) {
    ReplaceNamedTag(name, ACSTagType::FloatArray, sizeof value, &value);
}

void ACSChunkRef::SetNamedTagKUID(const Kiv::PString& name, const KUID& kuid) {
    const PackedKUID packed = kuid.Pack();
    const uint32_t words[2] = {packed.word0, packed.word1};
    ReplaceNamedTag(name, ACSTagType::KUIDArray, sizeof words, words);
}

void ACSChunkRef::SetNamedTagFloatArray(const Kiv::PString& name, std::span<const float> floats) {
    if (floats.empty()) {
        EnsureContainer();
        chunk_->ReplaceChild(name, ACSChunkRef());
        return;
    }
    if (floats.size_bytes() > UINT32_MAX) throw std::bad_alloc();
    ReplaceNamedTag(name, ACSTagType::FloatArray, static_cast<uint32_t>(floats.size_bytes()),
                    floats.data());
}

void ACSChunkRef::SetNamedTagString(const Kiv::PString& name, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= UINT32_MAX) throw std::bad_alloc();
    const uint32_t size = length ? static_cast<uint32_t>(length + 1) : 0;
    ReplaceNamedTag(name, ACSTagType::String, size, text);
}

void ACSChunkRef::SetNamedTagEmpty(const Kiv::PString& name) {
    ReplaceNamedTag(name, ACSTagType::Null, 0, nullptr);
}

void ACSChunkRef::SetNamedSoup(const Kiv::PString& name, ACSChunkRef& soup) {
    soup.EnsureContainer();
    EnsureContainer();
    chunk_->ReplaceChild(name, soup);
}
