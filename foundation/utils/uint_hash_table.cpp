// Utils::UIntHashTable: entries allocated one by one, sorted chains, clearing.
#include "foundation/utils/uint_hash_table.h"

#include "foundation/utils/raw_memory.h"

namespace Utils {

namespace {

// Shifts the key right by one before the modulus, so keys 200 and 201 both become 100 and land in
// bucket 100 % 97 = 3. A bucket count of zero would divide by zero, so every caller first returns
// when BucketCount() is 0.
uint32_t Bucket(uintptr_t key, uint32_t bucketCount) {
    return static_cast<uint32_t>((key >> 1) % bucketCount);
}

// Builds the comparator handed to Locate: -1 when the key is below the entry's key, 0 when they
// are equal, 1 when it is above.
auto OrderOf(uintptr_t key) {
    return [key](const UIntHashEntry* entry) -> int32_t {
        return key < entry->key ? -1 : key == entry->key ? 0 : 1;
    };
}

} // namespace

bool UIntHashTable::Init() {
    Clear();
    return chains_.AllocateBuckets(kBucketCount);
}

bool UIntHashTable::Insert(uintptr_t key, void* value) {
    if (chains_.BucketCount() == 0) return false;
    bool found = false;
    UIntHashEntry** slot = chains_.Locate(Bucket(key, chains_.BucketCount()), OrderOf(key), found);
    // A duplicate key returns before anything is allocated, so the existing value stays.
    if (found) return false;
    auto* entry = static_cast<UIntHashEntry*>(AllocRaw(sizeof(UIntHashEntry)));
    // Nothing has been linked yet, so a failed allocation leaves the table unchanged.
    if (!entry) return false;
    entry->key = key;
    entry->value = value;
    chains_.LinkAt(slot, entry);
    return true;
}

bool UIntHashTable::Find(uintptr_t key, Iterator& it) {
    // The iterator is reset first, so a miss or a table with no buckets hands back a blank
    // iterator.
    it = Iterator();
    if (chains_.BucketCount() == 0) return false;
    bool found = false;
    const uint32_t b = Bucket(key, chains_.BucketCount());
    UIntHashEntry** slot = chains_.Locate(b, OrderOf(key), found);
    if (found) it = chains_.IteratorAt(slot, b);
    return found;
}

bool UIntHashTable::EraseAt(uintptr_t* key, Iterator& it) {
    UIntHashEntry* entry = chains_.UnlinkAt(it);
    if (!entry) return false;
    // The key is copied out before FreeEntry releases the entry that holds it.
    if (key) *key = entry->key;
    FreeEntry(entry);
    return true;
}

void UIntHashTable::Clear() {
    chains_.UnlinkAll(FreeEntry);
}

void UIntHashTable::ClearDeletingKeys() {
    chains_.UnlinkAll([](UIntHashEntry* entry) {
        // Each key is treated as the address of a block and freed before its entry. This is only
        // for tables whose keys are such blocks.
        FreeRaw(reinterpret_cast<void*>(entry->key));
        FreeEntry(entry);
    });
}

void UIntHashTable::Release() {
    Clear();
    // Clear runs first, because the entries are reached through the buckets that FreeBuckets
    // releases.
    chains_.FreeBuckets();
}

// Static, so Clear can pass it to UnlinkAll as a plain function. It frees the AllocRaw block made
// in Insert.
void UIntHashTable::FreeEntry(UIntHashEntry* entry) {
    FreeRaw(entry);
}

} // namespace Utils
