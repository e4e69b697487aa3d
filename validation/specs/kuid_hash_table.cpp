// KUIDHashTable: bucket choice, insertion, erasure, look-up and iteration.
#include "validation/specs/kuid_hash_table.h"

#include <algorithm>

#include "validation/specs/gizmorix_spec.h"

// With content 1, version 0 and user 2 the hash is 32 xor 0 xor 2 = 34, so the bucket is 34 % 4093
// = 34; each word is taken as its unsigned 32-bit value before the shift and xor.
uint32_t KUIDHashTable::BucketOf(const KUID& kuid) {
    const uint32_t hash = (static_cast<uint32_t>(kuid.contentId) << 5) ^
                          static_cast<uint32_t>(kuid.version) ^ static_cast<uint32_t>(kuid.userId);
    return hash % kBucketCount;
}

// Reads the slot directly with no checks, so the iterator must point at an entry, never at End.
GizmorixSpec* KUIDHashTable::Iterator::operator*() const {
    return table_->buckets_[bucket_][block_].entries[entry_];
}

KUIDHashTable::Iterator& KUIDHashTable::Iterator::operator++() {
    ++entry_;
    SettleForward();
    return *this;
}

// Skips blocks whose entries are used up and buckets with no blocks; after the last bucket it
// becomes End, which is bucket 4093, block 0, entry 0.
void KUIDHashTable::Iterator::SettleForward() {
    while (bucket_ < kBucketCount) {
        const Bucket& bucket = table_->buckets_[bucket_];
        while (block_ < bucket.size() && entry_ >= bucket[block_].count) {
            ++block_;
            entry_ = 0;
        }
        if (block_ < bucket.size()) return;
        ++bucket_;
        block_ = 0;
        entry_ = 0;
    }
    *this = table_->End();
}

// Only the last block of a bucket takes new entries, and a fresh block is added once it holds 13;
// earlier blocks may hold fewer after erasures.
KUIDHashTable::Iterator KUIDHashTable::Insert(GizmorixSpec* spec) {
    const uint32_t index = BucketOf(spec->GetKUID());
    if (buckets_.empty()) buckets_.resize(kBucketCount);
    Bucket& bucket = buckets_[index];
    if (bucket.empty() || bucket.back().count == kBlockSize) bucket.emplace_back();
    Block& block = bucket.back();
    block.entries[block.count++] = spec;
    ++count_;
    return Iterator(this, index, bucket.size() - 1, block.count - 1);
}

// After the shift the next entry sits at the same index; when the block emptied and was removed,
// the next block has moved into its index, so the entry restarts at 0.
KUIDHashTable::Iterator KUIDHashTable::EraseAt(Iterator position) {
    if (position == End()) return position;
    Bucket& bucket = buckets_[position.bucket_];
    Block& block = bucket[position.block_];
    std::copy(block.entries.begin() + static_cast<std::ptrdiff_t>(position.entry_) + 1,
              block.entries.begin() + static_cast<std::ptrdiff_t>(block.count),
              block.entries.begin() + static_cast<std::ptrdiff_t>(position.entry_));
    block.entries[--block.count] = nullptr;
    --count_;
    if (block.count == 0) {
        bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(position.block_));
        position.entry_ = 0;
    }
    position.SettleForward();
    return position;
}

KUIDHashTable::Iterator KUIDHashTable::Find(const KUID& kuid) const {
    if (buckets_.empty()) return End();
    const uint32_t index = BucketOf(kuid);
    const Bucket& bucket = buckets_[index];
    for (size_t block = 0; block < bucket.size(); ++block) {
        for (size_t entry = 0; entry < bucket[block].count; ++entry) {
            if (bucket[block].entries[entry]->GetKUID() == kuid)
                return Iterator(this, index, block, entry);
        }
    }
    return End();
}

// Swapping with an empty vector releases each bucket's blocks, but the 4093 buckets themselves
// stay, so Find and Insert keep working afterwards.
void KUIDHashTable::FreeBuckets() {
    for (Bucket& bucket : buckets_)
        Bucket().swap(bucket);
    count_ = 0;
}

KUIDHashTable::Iterator KUIDHashTable::Begin() const {
    if (buckets_.empty()) return End();
    Iterator first(this, 0, 0, 0);
    first.SettleForward();
    return first;
}
