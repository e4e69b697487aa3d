// Utils::AlignedByteBuffer: storage, growth and the flagged reads and writes.
#include "foundation/utils/aligned_byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/utils/raw_memory.h"

namespace Utils {

namespace {

// Storage gets 3 extra bytes so the full capacity still fits after the start is rounded up to a
// multiple of 4.
constexpr uint32_t kAlignSlack = 3;

uint8_t* Aligned(void* raw) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the next multiple of 4: a block at 0x1002 gives data at 0x1004, two bytes in.
    return static_cast<uint8_t*>(raw) + (((at + kAlignSlack) & ~uintptr_t{kAlignSlack}) - at);
}

} // namespace

bool AlignedByteBuffer::Init(uint32_t capacity) {
    Release();
    // The first capacity is also the increment each later growth adds.
    increment_ = capacity;
    return Allocate(capacity);
}

void AlignedByteBuffer::Reset() {
    FreeRaw(raw_);
    raw_ = nullptr;
    data_ = nullptr;
    flags_ = cursor_ = length_ = capacity_ = 0;
    // The increment survives, unlike Release; if the new block cannot be had, flag 1 is set and
    // data stays null, so later appends write nothing.
    Allocate(increment_);
}

bool AlignedByteBuffer::Allocate(uint32_t capacity) {
    raw_ = AllocRaw(size_t{capacity} + kAlignSlack);
    if (!raw_) {
        flags_ |= kAllocFailed;
        return false;
    }
    data_ = Aligned(raw_);
    capacity_ = capacity;
    return true;
}

// Resizing in place where the allocator can (a large block is remapped, not copied), so
// a buffer that grows by a small increment does not copy its whole image at every step.
bool AlignedByteBuffer::Regrow(uint32_t capacity) {
    // The new block may sit at a different alignment than the old, so the contents move to the new
    // aligned start; memmove because both spans lie in one block, and only length_ bytes matter.
    // On failure nothing in this object changes.
    const size_t offset = static_cast<size_t>(data_ - static_cast<uint8_t*>(raw_));
    void* raw = ResizeRaw(raw_, size_t{capacity} + kAlignSlack);
    if (!raw) return false;
    uint8_t* data = Aligned(raw);
    if (data != static_cast<uint8_t*>(raw) + offset)
        std::memmove(data, static_cast<uint8_t*>(raw) + offset, length_);
    raw_ = raw;
    data_ = data;
    capacity_ = capacity;
    return true;
}

void AlignedByteBuffer::Release() {
    FreeRaw(raw_);
    raw_ = nullptr;
    data_ = nullptr;
    flags_ = increment_ = cursor_ = length_ = capacity_ = 0;
}

void AlignedByteBuffer::Reserve(uint32_t n) {
    if (!Grow(n)) return;
    // Bytes a length takes in before they are written read as zero, never as old heap.
    if (n > length_) {
        std::memset(data_ + length_, 0, n - length_);
        length_ = n;
    }
}

bool AlignedByteBuffer::Grow(uint32_t n) {
    if (!data_) {
        flags_ |= kAllocFailed;
        return false;
    }
    // Strictly below, so n equal to the capacity still grows. With capacity 64 and increment 16, n
    // = 100 gives max(116, 128) = 128; the 64-bit sum keeps a huge n from wrapping, and above
    // UINT32_MAX growth is refused.
    if (n < capacity_) return true;
    const uint64_t capacity = std::max(uint64_t{n} + increment_, uint64_t{capacity_} * 2);
    if (capacity > UINT32_MAX || !Regrow(static_cast<uint32_t>(capacity))) {
        flags_ |= kAllocFailed;
        return false;
    }
    return true;
}

// After a failure nothing changes any more, so the length never covers bytes that were not
// written.
bool AlignedByteBuffer::ReserveAtCursor(size_t count) {
    if (flags_ & kAllocFailed) return false;
    // Written as a subtraction so cursor_ + count cannot wrap.
    if (count > UINT32_MAX - cursor_) {
        flags_ |= kAllocFailed;
        return false;
    }
    return Grow(static_cast<uint32_t>(cursor_ + count));
}

void AlignedByteBuffer::AppendUInt32Growing(uint32_t value) {
    if (!ReserveAtCursor(4)) return;
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Put(bytes, 4);
}

void AlignedByteBuffer::AppendBytesGrowing(const void* bytes, size_t count) {
    if (!ReserveAtCursor(count)) return;
    if (count > 0) Put(bytes, count);
}

void AlignedByteBuffer::InsertFront(const void* bytes, size_t count) {
    if (flags_ & kAllocFailed) return;
    if (count > UINT32_MAX - length_) {
        flags_ |= kAllocFailed;
        return;
    }
    if (!Grow(static_cast<uint32_t>(length_ + count))) return;
    if (count > 0) {
        // The old contents move up first, then the new bytes fill the front; the other order would
        // overwrite the start of the contents.
        std::memmove(data_ + count, data_, length_);
        std::memcpy(data_, bytes, count);
    }
    length_ += static_cast<uint32_t>(count);
    cursor_ = length_;
}

void AlignedByteBuffer::Swap(AlignedByteBuffer& other) {
    std::swap(flags_, other.flags_);
    std::swap(increment_, other.increment_);
    std::swap(cursor_, other.cursor_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
    std::swap(data_, other.data_);
    std::swap(raw_, other.raw_);
}

void AlignedByteBuffer::ReadUInt32(uint32_t& value) {
    // Appends, seeks, reads and InsertFront keep the cursor at or below the length, so this
    // difference does not wrap.
    if (length_ - cursor_ < 4) {
        flags_ |= kReadPastEnd;
        return;
    }
    uint8_t bytes[4] = {};
    ReadBytes(bytes, 4);
    // Little-endian: bytes 01 02 03 04 read as 0x04030201.
    value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
            uint32_t{bytes[3]} << 24;
}

void AlignedByteBuffer::ReadBytes(void* out, size_t count) {
    if (count > length_ - cursor_) {
        flags_ |= kReadPastEnd;
        return;
    }
    if (count > 0) std::memcpy(out, data_ + cursor_, count);
    cursor_ += static_cast<uint32_t>(count);
}

void AlignedByteBuffer::Seek(uint64_t position) {
    // A position equal to the length is allowed and leaves nothing to read.
    if (position > length_) {
        flags_ |= kReadPastEnd;
        return;
    }
    cursor_ = static_cast<uint32_t>(position);
}

} // namespace Utils
