// Utils::BlockMemory: the chunk table, the bitmap search, the choice of the allocation chunk
// and the release of empty chunks.
#include "foundation/utils/block_memory.h"

#include <bit>
#include <cstring>

#include "foundation/utils/raw_memory.h"

namespace Utils {

namespace {

// One bitmap word covers 32 blocks, which is why Init rounds the blocks per chunk up to a multiple
// of 32.
constexpr uint32_t kBitsPerWord = 32;
// The chunk table grows four slots at a time from the single slot Init makes: 1, 5, 9 and so on.
constexpr uint32_t kTableGrowth = 4;

// The mask picks a block's bit within its word, most significant bit first: block 33 is in word 1
// with mask 0x40000000.
uint32_t BlockBit(uint32_t index) {
    return 0x80000000u >> (index % kBitsPerWord);
}

} // namespace

BlockMemory::~BlockMemory() {
    FreeAll();
}

bool BlockMemory::Init(uint32_t releaseThreshold, uint32_t blockSize, uint32_t blocksPerChunk) {
    FreeAll();
    // For example, a block size of 10 becomes 12 and 40 blocks per chunk become 64, which is two
    // bitmap words; a zero for either fails.
    const uint64_t size = (uint64_t{blockSize} + 3) & ~uint64_t{3};
    const uint64_t count =
        (uint64_t{blocksPerChunk} + kBitsPerWord - 1) & ~uint64_t{kBitsPerWord - 1};
    if (size == 0 || count == 0 || size > UINT32_MAX || count > UINT32_MAX) return false;
    chunks_ = static_cast<Chunk**>(AllocRaw(sizeof(Chunk*)));
    if (!chunks_) return false;
    chunks_[0] = nullptr;
    tableCapacity_ = 1;
    releaseThreshold_ = releaseThreshold;
    blockSize_ = static_cast<uint32_t>(size);
    blocksPerChunk_ = static_cast<uint32_t>(count);
    bitmapWords_ = blocksPerChunk_ / kBitsPerWord;
    alignment_ = kAlignment;
    return true;
}

void* BlockMemory::Alloc() {
    // Null means no chunk yet, or every chunk full after PickChunk; either way a fresh chunk is
    // added.
    if (!allocChunk_) {
        const int32_t index = AddChunk();
        if (index < 0) return nullptr;
        allocChunk_ = chunks_[index];
    }
    void* block = AllocInChunk(allocChunk_);
    // Once this chunk fills, the fullest non-full chunk takes over, or none, so the next call adds
    // a chunk.
    if (allocChunk_->used == blocksPerChunk_) PickChunk();
    return block;
}

void* BlockMemory::AllocInChunk(Chunk* chunk) {
    // The search runs from the last word down and takes the highest set bit, which is the lowest
    // block of that word, so with two all-free words block 32 goes out before block 0.
    for (uint32_t word = bitmapWords_; word-- > 0;) {
        const uint32_t bits = chunk->bitmap[word];
        if (bits == 0) continue;
        const uint32_t bit = static_cast<uint32_t>(std::countl_zero(bits));
        chunk->bitmap[word] = bits & ~(0x80000000u >> bit);
        ++chunk->used;
        ++used_;
        return chunk->start + (size_t{word} * kBitsPerWord + bit) * blockSize_;
    }
    // Reached only when the chunk has no set bit.
    return nullptr;
}

bool BlockMemory::Free(void* block) {
    // Whenever the in-use count is a multiple of 16, zero included, the allocation chunk is chosen
    // again, so space freed in fuller chunks is reused first.
    if (used_ % 16 == 0) PickChunk();
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const int32_t found = FindChunk(address);
    if (found < 0) return false;
    Chunk* chunk = chunks_[found];
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(chunk->start);
    // A pointer inside a block is refused: freeing the block under it would hand out memory
    // the caller still holds.
    if (offset % blockSize_ != 0) return false;
    const uint32_t index = static_cast<uint32_t>(offset / blockSize_);
    uint32_t& word = chunk->bitmap[index / kBitsPerWord];
    // A set bit means free, so a block that is already free gives false and leaves the counts
    // unchanged.
    const bool freed = (word & BlockBit(index)) == 0;
    if (freed) {
        word |= BlockBit(index);
        --chunk->used;
        --used_;
    }
    // With this chunk empty, spare is the free blocks of the other chunks: 3 chunks of 64 with 100
    // blocks in use give 128 - 100 = 28.
    const int64_t spare = int64_t{chunkCount_ - 1} * blocksPerChunk_ - used_;
    if (chunk->used == 0 && spare > int64_t{releaseThreshold_}) {
        // Removal may drop the allocation chunk, so one is chosen again.
        RemoveChunk(static_cast<uint32_t>(found));
        PickChunk();
    }
    return freed;
}

int32_t BlockMemory::FindChunk(uintptr_t address) const {
    uint32_t low = 0;
    uint32_t high = chunkCount_;
    // An upper-bound search: low ends at the first chunk starting after the address. With starts
    // 100, 200 and 300 and address 250, low is 2, chunk 1 is tried and the end check decides.
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (reinterpret_cast<uintptr_t>(chunks_[middle]->start) <= address)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0) return -1;
    const Chunk* chunk = chunks_[low - 1];
    return address < reinterpret_cast<uintptr_t>(chunk->end) ? static_cast<int32_t>(low - 1) : -1;
}

void BlockMemory::PickChunk() {
    allocChunk_ = nullptr;
    // The fullest non-full chunk wins. On a tie the highest-addressed one stays, since the scan
    // runs downward and needs a strictly larger count. The result is null when every chunk is full
    // or there are none.
    for (uint32_t i = chunkCount_; i-- > 0;) {
        Chunk* chunk = chunks_[i];
        if (chunk->used == blocksPerChunk_) continue;
        if (!allocChunk_ || chunk->used > allocChunk_->used) allocChunk_ = chunk;
    }
}

int32_t BlockMemory::AddChunk() {
    // A null table means Init has not run or FreeAll has, so no chunk is added.
    if (!chunks_) return -1;
    if (chunkCount_ == tableCapacity_ && !GrowTable()) return -1;
    Chunk* chunk = NewChunk();
    if (!chunk) return -1;
    uint32_t index = chunkCount_;
    const uintptr_t start = reinterpret_cast<uintptr_t>(chunk->start);
    // Insertion by start address keeps the table sorted for FindChunk.
    while (index > 0 && start < reinterpret_cast<uintptr_t>(chunks_[index - 1]->start)) {
        chunks_[index] = chunks_[index - 1];
        --index;
    }
    chunks_[index] = chunk;
    ++chunkCount_;
    return static_cast<int32_t>(index);
}

bool BlockMemory::GrowTable() {
    const uint64_t capacity = uint64_t{tableCapacity_} + kTableGrowth;
    if (capacity > UINT32_MAX) return false;
    auto* table = static_cast<Chunk**>(AllocRaw(capacity * sizeof(Chunk*)));
    if (!table) return false;
    std::memcpy(table, chunks_, chunkCount_ * sizeof(Chunk*));
    FreeRaw(chunks_);
    chunks_ = table;
    tableCapacity_ = static_cast<uint32_t>(capacity);
    return true;
}

// The block area is block size x blocks per chunk + alignment - 1 bytes; the pool's sizes
// are 32-bit, so a larger area is refused rather than computed with a wrapped product.
BlockMemory::Chunk* BlockMemory::NewChunk() const {
    const uint64_t areaSize = uint64_t{blockSize_} * blocksPerChunk_ + alignment_ - 1;
    if (areaSize > UINT32_MAX) return nullptr;
    auto* chunk = static_cast<Chunk*>(AllocRaw(sizeof(Chunk)));
    if (!chunk) return nullptr;
    chunk->raw = AllocRaw(areaSize);
    chunk->bitmap = static_cast<uint32_t*>(AllocRaw(size_t{bitmapWords_} * sizeof(uint32_t)));
    if (!chunk->raw || !chunk->bitmap) {
        DeleteChunk(chunk);
        return nullptr;
    }
    const uintptr_t raw = reinterpret_cast<uintptr_t>(chunk->raw);
    // With alignment 16, a raw area at 0x1008 gives a first block at 0x1010; the extra alignment -
    // 1 bytes cover that shift.
    const uintptr_t start = (raw + alignment_ - 1) & ~uintptr_t{alignment_ - 1};
    chunk->start = static_cast<uint8_t*>(chunk->raw) + (start - raw);
    chunk->end = chunk->start + size_t{blockSize_} * blocksPerChunk_;
    MarkChunkFree(chunk);
    return chunk;
}

void BlockMemory::DeleteChunk(Chunk* chunk) {
    FreeRaw(chunk->raw);
    FreeRaw(chunk->bitmap);
    FreeRaw(chunk);
}

void BlockMemory::MarkChunkFree(Chunk* chunk) const {
    // Bytes of 0xFF set every bit, which marks every block free.
    std::memset(chunk->bitmap, 0xFF, size_t{bitmapWords_} * sizeof(uint32_t));
    chunk->used = 0;
}

void BlockMemory::RemoveChunk(uint32_t index) {
    if (index >= chunkCount_) return;
    // Cleared so that Alloc never serves from a deleted chunk.
    if (allocChunk_ == chunks_[index]) allocChunk_ = nullptr;
    DeleteChunk(chunks_[index]);
    // Shifting down keeps the table sorted by address.
    for (uint32_t i = index + 1; i < chunkCount_; ++i)
        chunks_[i - 1] = chunks_[i];
    --chunkCount_;
}

void BlockMemory::MarkAllFree() {
    for (uint32_t i = 0; i < chunkCount_; ++i)
        MarkChunkFree(chunks_[i]);
    // The lowest-addressed chunk serves the next allocations.
    allocChunk_ = chunkCount_ > 0 ? chunks_[0] : nullptr;
    used_ = 0;
}

void BlockMemory::FreeAllButFirstChunk() {
    // Removing from the end keeps the lowest-addressed chunk.
    while (chunkCount_ > 1)
        RemoveChunk(chunkCount_ - 1);
    MarkAllFree();
}

void BlockMemory::FreeAll() {
    for (uint32_t i = 0; i < chunkCount_; ++i)
        DeleteChunk(chunks_[i]);
    // With the table gone, AddChunk refuses and Alloc returns null until Init runs again.
    FreeRaw(chunks_);
    chunks_ = nullptr;
    chunkCount_ = 0;
    tableCapacity_ = 0;
    allocChunk_ = nullptr;
    releaseThreshold_ = 0;
    blocksPerChunk_ = 0;
    bitmapWords_ = 0;
    blockSize_ = 0;
    alignment_ = 0;
    used_ = 0;
}

} // namespace Utils
