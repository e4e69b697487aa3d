// The "#GSContext" and "#GSMachine" heaps and the sized blocks of GSContextHeap.
#include "script_runtime/gs_context_heap.h"

#include <cstring>

namespace {

// The header is as wide as max_align_t's alignment, so the address handed back after it keeps
// whatever alignment the heap gave the block.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

size_t g_maxObjectStorage = kGSMaxObjectStorage;

} // namespace

size_t GSMaxObjectStorage() {
    return g_maxObjectStorage;
}

void SetGSMaxObjectStorage(size_t bytes) {
    g_maxObjectStorage = bytes;
}

Kiv::PackedHeap& GSContextNamedHeap() {
    // A function-local static: the heap is built on the first call and lives to the end of the
    // process.
    static Kiv::PackedHeap heap("#GSContext");
    return heap;
}

Kiv::PackedHeap& GSMachineNamedHeap() {
    static Kiv::PackedHeap heap("#GSMachine");
    return heap;
}

namespace GSContextHeap {

void* Alloc(size_t bytes) {
    auto* block = static_cast<unsigned char*>(GSContextNamedHeap().Allocate(kBlockHeader + bytes));
    // The requested size goes into the header so that Free can hand the heap back the same total.
    // For example, 40 bytes with a 16-byte header means 56 bytes are allocated and the caller gets
    // block + 16.
    std::memcpy(block, &bytes, sizeof bytes);
    std::memset(block + kBlockHeader, 0, bytes);
    return block + kBlockHeader;
}

void Free(void* memory) {
    // A null address is accepted and does nothing.
    if (!memory) return;
    auto* block = static_cast<unsigned char*>(memory) - kBlockHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    GSContextNamedHeap().Free(block, kBlockHeader + bytes);
}

} // namespace GSContextHeap
