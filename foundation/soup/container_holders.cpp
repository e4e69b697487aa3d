// The holder records of in-memory containers and the locks they share.
#include "foundation/soup/container_holders.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace {

// Records are few per cache line and rarely changed at once by two threads: a small set of
// locks chosen by the record's address serves them all.
std::mutex& LockOf(const ContainerHolders* record) {
    static std::array<std::mutex, 64> locks;
    const auto bits = reinterpret_cast<uintptr_t>(record) >> 4;
    return locks[(bits ^ (bits >> 6)) % locks.size()];
}

} // namespace

void ContainerHolders::Add(const ACSChunk* holder) {
    const std::lock_guard<std::mutex> guard(LockOf(this));
    if (firstCount_ == 0 || first_ == holder) {
        first_ = holder;
        ++firstCount_;
        return;
    }
    if (!others_) others_ = std::make_unique<std::unordered_map<const ACSChunk*, uint32_t>>();
    ++(*others_)[holder];
}

void ContainerHolders::Remove(const ACSChunk* holder) {
    const std::lock_guard<std::mutex> guard(LockOf(this));
    if (firstCount_ != 0 && first_ == holder) {
        if (--firstCount_ == 0) first_ = nullptr;
        return;
    }
    if (!others_) return;
    const auto found = others_->find(holder);
    if (found == others_->end()) return;
    if (--found->second == 0) others_->erase(found);
}

void ContainerHolders::CopyTo(std::vector<const ACSChunk*>& out) const {
    const std::lock_guard<std::mutex> guard(LockOf(this));
    if (firstCount_ != 0) out.push_back(first_);
    if (!others_) return;
    for (const auto& [holder, count] : *others_)
        out.push_back(holder);
}
