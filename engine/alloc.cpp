// Engine allocator and named heaps.
#include "engine/alloc.h"

#include <cstdlib>

// Defines the shared STL heap and the raw allocation calls. PackedHeap adds and subtracts each
// requested size in a relaxed atomic counter around the global new and delete. Alloc wraps malloc,
// free and realloc and throws std::bad_alloc when they return null.
Kiv::PackedHeap g_kivSTLAllocHeap("STL");

namespace Kiv {

void* PackedHeap::Allocate(size_t size) {
    void* memory = ::operator new(size);
    bytes_.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return memory;
}

void PackedHeap::Free(void* memory, size_t size) {
    if (!memory) return;
    // Free must be given the size passed to Allocate, or BytesInUse drifts.
    bytes_.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    ::operator delete(memory);
}

namespace Alloc {

void* Raw(size_t size) {
    // A size of 0 asks for one byte, so a null return can only mean failure.
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void FreeRaw(void* memory) {
    std::free(memory);
}

void* ResizeRaw(void* memory, size_t size) {
    void* resized = std::realloc(memory, size ? size : 1);
    if (!resized) throw std::bad_alloc();
    return resized;
}

} // namespace Alloc
} // namespace Kiv
