// Growth, reads, writes and seeks of Kiv::DynamicBuffer.
#include "engine/dynamic_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kiv {

// A grow step of 0 becomes 1, since Reserve takes the remainder by it.
DynamicBuffer::DynamicBuffer(size_t initialSize, size_t growStep)
    : bytes_(initialSize), growStep_(growStep ? growStep : 1) {}

void DynamicBuffer::Reserve(size_t needed) {
    if (needed <= bytes_.size()) return;
    // Grows by at least half. A 1000-byte block needing 1010 wants 1500, which rounds up to a
    // multiple of the step 512 as 2011 - 2011 % 512 = 1536.
    size_t wanted = std::max(needed, bytes_.size() + bytes_.size() / 2);
    size_t rounded = 0;
    // An overflow throws before the resize, which leaves the block unchanged.
    if (__builtin_add_overflow(wanted, growStep_ - 1, &rounded)) throw std::bad_alloc();
    rounded -= rounded % growStep_;
    if (rounded > bytes_.max_size()) throw std::bad_alloc();
    bytes_.resize(rounded);
}

size_t DynamicBuffer::Write(const void* source, size_t size, size_t count) {
    size_t bytes = 0, end = 0;
    if (!source || __builtin_mul_overflow(size, count, &bytes) ||
        __builtin_add_overflow(position_, bytes, &end))
        return 0;
    // A zero-byte write returns before Reserve, so it never grows the block.
    if (bytes == 0) return 0;
    Reserve(end);
    std::memcpy(bytes_.data() + position_, source, bytes);
    position_ = end;
    // A write before the end never shrinks the data length.
    dataLength_ = std::max(dataLength_, end);
    return bytes;
}

size_t DynamicBuffer::Read(void* destination, size_t size, size_t count) {
    size_t bytes = 0;
    if (!destination || __builtin_mul_overflow(size, count, &bytes)) return 0;
    // Seek lets the position pass the data length, up to the allocated length, so this difference
    // is guarded against going below zero.
    size_t available = dataLength_ > position_ ? dataLength_ - position_ : 0;
    bytes = std::min(bytes, available);
    if (bytes == 0) return 0;
    std::memcpy(destination, bytes_.data() + position_, bytes);
    position_ += bytes;
    return bytes;
}

size_t DynamicBuffer::Seek(int64_t offset, int origin) {
    // Any origin other than 1 or 2 counts from the start.
    int64_t base = origin == 1   ? static_cast<int64_t>(position_)
                   : origin == 2 ? static_cast<int64_t>(dataLength_)
                                 : 0;
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) target = 0;
    // With 512 bytes allocated and 100 bytes of data, Seek(-10, 2) gives 90 and Seek(1000, 0) is
    // clamped to 512.
    position_ = std::min(static_cast<size_t>(target), bytes_.size());
    return position_;
}

void DynamicBuffer::AddLength(size_t bytes) {
    size_t wanted = 0;
    if (__builtin_add_overflow(bytes_.size(), bytes, &wanted) || wanted > bytes_.max_size())
        throw std::bad_alloc();
    // Unlike Reserve, grows by exactly bytes, with no rounding to the grow step.
    bytes_.resize(wanted);
}

void DynamicBuffer::Clean() {
    // Zeroes only the first data-length bytes; the allocation keeps its size.
    if (dataLength_ > 0) std::memset(bytes_.data(), 0, dataLength_);
    position_ = 0;
    dataLength_ = 0;
}

} // namespace Kiv
