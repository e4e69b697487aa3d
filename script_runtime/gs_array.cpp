// Script arrays. The range rule: a negative start becomes 0; a negative end (or, where the
// operation says so, an end beyond the count) becomes the count; an end below the start
// fails and changes nothing.
#include "script_runtime/gs_array.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "script_runtime/gs_context.h"
#include "script_runtime/gs_context_heap.h"

namespace {

// Zeroed cells counted into the budget (when there is one), or null when they cannot be had.
GSSlot* NewCells(GSMemoryBudget* budget, int64_t count) {
    // Zero or negative counts, and counts beyond the per-object storage limit, give null. The
    // budget is charged before the allocation and refunded if new fails, so a null result leaves
    // the budget as it was.
    if (count <= 0) return nullptr;
    if (static_cast<uint64_t>(count) > GSMaxObjectStorage() / sizeof(GSSlot)) return nullptr;
    const size_t bytes = sizeof(GSSlot) * static_cast<size_t>(count);
    if (budget && !budget->Charge(bytes)) return nullptr;
    // The trailing () zero-initialises every cell, which keeps the rule that cells past count_ are
    // zero.
    GSSlot* cells = new (std::nothrow) GSSlot[static_cast<size_t>(count)]();
    if (!cells && budget) budget->Release(bytes);
    return cells;
}

void DeleteCells(GSMemoryBudget* budget, GSSlot* cells, int32_t count) {
    if (!cells) return;
    delete[] cells;
    // count must be the number of cells the block was charged for, which is capacity_ for the
    // array's own storage.
    if (budget) budget->Release(sizeof(GSSlot) * static_cast<size_t>(count));
}

GSTrackedObjectRegistry* RegistryOf(GSContext* context) {
    return context ? &context->Registry() : nullptr;
}

} // namespace

GSArray::GSArray(GSContext* context, uint8_t elementKind)
    : GSObjectReference(GS_REFERENCE_ARRAY), elementKind_(elementKind),
      embedded_(RegistryOf(context), this) {}

GSArray::~GSArray() {
    Resize(0);
}

GSMemoryBudget* GSArray::Budget() {
    return GSMemoryBudgetOf(Header().GetContext());
}

void GSArray::FreeCells() {
    DeleteCells(Budget(), elements_, capacity_);
    elements_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

void GSArray::TakeCells(GSSlot* cells, int32_t count) {
    DeleteCells(Budget(), elements_, capacity_);
    elements_ = cells;
    count_ = count;
    capacity_ = count;
}

// Growth doubles the storage (within the storage limit), so an array stored into one index
// past its end at a time is copied a logarithmic number of times, not once per element.
bool GSArray::Resize(int32_t n) {
    if (n < 1) {
        // Reference arrays give back every element's count before the storage goes.
        ReleaseReferences(count_, 0);
        FreeCells();
        return true;
    }
    // A smaller positive n never shrinks the array.
    if (n <= count_) return true;
    if (n > capacity_) {
        const int64_t limit = static_cast<int64_t>(
            std::min<size_t>(GSMaxObjectStorage() / sizeof(GSSlot), INT32_MAX));
        // Example: capacity_ 4 and n 5 give max(5, min(8, limit)) = 8 cells, while capacity_ 0
        // gives n. If the doubled block cannot be had, the exact n is tried before giving up.
        int64_t capacity = std::max<int64_t>(n, std::min<int64_t>(int64_t{capacity_} * 2, limit));
        GSSlot* cells = NewCells(Budget(), capacity);
        if (!cells && capacity > n) cells = NewCells(Budget(), capacity = n);
        if (!cells) return false;
        // Cells move bit for bit, so references change owner without any count changing, and the
        // old block is deleted without releasing them.
        if (count_ > 0) std::memcpy(cells, elements_, sizeof(GSSlot) * static_cast<size_t>(count_));
        DeleteCells(Budget(), elements_, capacity_);
        elements_ = cells;
        capacity_ = static_cast<int32_t>(capacity);
    } else {
        // Within capacity, only the new cells from count_ up to n are cleared.
        std::memset(static_cast<void*>(elements_ + count_), 0,
                    sizeof(GSSlot) * static_cast<size_t>(n - count_));
    }
    count_ = n;
    return true;
}

bool GSArray::SetIntGrowing(int32_t index, int32_t value) {
    if (index < 0) return false;
    // Index INT32_MAX is refused because index + 1 would overflow.
    if (index >= count_ && (index == INT32_MAX || !Resize(index + 1))) return false;
    elements_[index] = GSIntSlot(value);
    return true;
}

bool GSArray::GetInt(int32_t index, int32_t& value) const {
    if (index < 0 || index >= count_) return false;
    value = elements_[index].i;
    return true;
}

bool GSArray::SetObject(int32_t index, GSSlot* reference, bool keep, GSClass* asClass) {
    auto refuse = [&] {
        if (!keep) GSReleaseReference(reference);
        return false;
    };
    // A reference that may not be stored across contexts is released (when owned), and the store
    // goes on with null in its place.
    if (reference && !GSMayStoreAcross(Header().GetContext(), reference)) {
        if (!keep) GSReleaseReference(reference);
        reference = nullptr;
    }
    if (reference && asClass) {
        // With asClass set, the stored pointer is the instance's view as that class. A failed cast
        // releases an owned reference and stores null.
        GSSlot* view = GSScriptInstance::CastTo(asClass, GSInstanceOf(reference));
        if (!view && !keep) GSReleaseReference(reference);
        reference = view;
    }
    if (index < 0) return refuse();
    if (index >= count_ && (index == INT32_MAX || !Resize(index + 1))) return refuse();
    // The old element is released only after the new one is in place and, with keep, counted, so
    // storing the element already at that index keeps it alive.
    GSSlot* old = static_cast<GSSlot*>(elements_[index].p);
    if (keep) GSAddReference(reference);
    elements_[index] = GSPointerSlot(reference);
    GSReleaseReference(old);
    return true;
}

bool GSArray::GetObject(int32_t index, GSSlot*& out, bool addReference) const {
    out = nullptr;
    if (index < 0 || index >= count_) return false;
    out = static_cast<GSSlot*>(elements_[index].p);
    if (addReference) GSAddReference(out);
    return true;
}

void GSArray::AddReferences(int32_t count, int32_t index) {
    if (!HoldsReferences() || index < 0 || index >= count_) return;
    // The end is computed in 64 bits and clamped to count_, so a large count cannot overflow. For
    // example, index 3 with count INT32_MAX on 5 elements covers 3 and 4.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count, count_));
    for (int32_t i = index; i < end; ++i)
        GSAddReference(static_cast<GSSlot*>(elements_[i].p));
}

void GSArray::ReleaseReferences(int32_t count, int32_t index) {
    if (!HoldsReferences() || index < 0 || index >= count_) return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count, count_));
    for (int32_t i = index; i < end; ++i) {
        GSSlot* value = static_cast<GSSlot*>(elements_[i].p);
        // Each cell is zeroed before its count goes, so the released range reads as null
        // afterwards.
        elements_[i] = GSSlot{};
        GSReleaseReference(value);
    }
}

bool GSArray::CopyRange(GSArray& destination, const GSArray& source, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    // Example: on 5 elements, from -2 and to 9 copy all 5, and from 1 and to 3 copy cells 1 and 2.
    if (to < 0 || to > source.count_) to = source.count_;
    if (to < from || destination.elementKind_ != source.elementKind_) return false;
    const int32_t count = to - from;
    GSSlot* cells = NewCells(destination.Budget(), count);
    if (count > 0 && !cells) return false;
    if (count > 0)
        std::memcpy(cells, source.elements_ + from, sizeof(GSSlot) * static_cast<size_t>(count));
    // The copies gain their counts before the destination's old elements are released, so copying
    // an array onto itself keeps the source cells alive. An empty range leaves the destination
    // empty.
    destination.AddCellReferences(cells, count);
    destination.Resize(0);
    destination.TakeCells(cells, count);
    return true;
}

bool GSArray::ReplaceRange(GSArray& array, int32_t from, int32_t to, const GSArray* other) {
    if (from < 0) from = 0;
    // Unlike CopyRange, an end past the count is kept as given; it only means that no tail
    // survives.
    if (to < 0) to = array.count_;
    if (to < from || (other && other->elementKind_ != array.elementKind_)) return false;
    const int64_t head = std::min(from, array.count_);
    // Example: 5 elements, from 7, to 9, other of 2 give head 5, gap 2 zero cells, inserted 2,
    // tail 0, total 9. From 1, to 3, other of 4 give head 1, gap 0, inserted 4, tail 2, total 7.
    const int64_t gap = std::max<int64_t>(int64_t{from} - array.count_, 0);
    const int64_t inserted = other ? other->count_ : 0;
    const int64_t tail = to < array.count_ ? array.count_ - to : 0;
    const int64_t total = head + gap + inserted + tail;
    if (total > INT32_MAX) return false;
    GSSlot* cells = NewCells(array.Budget(), total);
    if (total > 0 && !cells) return false;
    auto copy = [](GSSlot* at, const GSSlot* from, int64_t count) {
        if (count > 0) std::memcpy(at, from, sizeof(GSSlot) * static_cast<size_t>(count));
    };
    copy(cells, array.elements_, head);
    if (inserted > 0) copy(cells + head + gap, other->elements_, inserted);
    copy(cells + head + gap + inserted, array.elements_ + to, tail);
    // The inserted cells gain their counts before the replaced ones lose theirs, so an
    // array replaced into itself never frees what it is about to hold.
    if (inserted > 0) array.AddCellReferences(cells + head + gap, static_cast<int32_t>(inserted));
    // Only the replaced cells that existed lose their counts. Head and tail cells move to the new
    // block unchanged, their counts carried by the copies.
    array.ReleaseReferences(to - from, from);
    array.TakeCells(cells, static_cast<int32_t>(total));
    return true;
}

void GSArray::AddCellReferences(const GSSlot* cells, int32_t count) const {
    if (!HoldsReferences()) return;
    for (int32_t i = 0; i < count; ++i)
        GSAddReference(static_cast<GSSlot*>(cells[i].p));
}
