// The replaced operator new and delete of the link's test program, which note the largest
// block asked for (largest_allocation.h).
#include "largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The largest size seen since the last reset. It only grows until ResetLargestAllocation stores 0.
std::atomic<size_t> g_largest{0};

void* Take(size_t bytes) noexcept {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen. The loop ends once this size is stored or
    // another thread has stored one at least as large.
    while (bytes > seen &&
           !g_largest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
    }
    // A zero-byte request takes one byte, because malloc(0) may return null and TakeOrThrow would
    // then wrongly throw.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* TakeOrThrow(size_t bytes) {
    if (void* block = Take(bytes)) return block;
    // A throwing operator new must report failure with bad_alloc instead of returning null.
    throw std::bad_alloc();
}

} // namespace

namespace test_support {

size_t LargestAllocation() {
    return g_largest.load();
}
void ResetLargestAllocation() {
    g_largest.store(0);
}

} // namespace test_support

void* operator new(size_t bytes) {
    return TakeOrThrow(bytes);
}
void* operator new[](size_t bytes) {
    return TakeOrThrow(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return Take(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return Take(bytes);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// free needs no size, so the sized forms ignore it.
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
