// LiveSlots: which slots of a child list with holes hold a child, kept as a Fenwick tree of
// counts, so that the n-th child (the slot holding the n-th live entry) is found in a time
// that grows with the logarithm of the list, and marking a hole, appending a slot and
// dropping the last one cost the same. The child list keeps one while it has holes, so that
// reading a child by index never has to close them up.
#pragma once

#include <cstdint>
#include <vector>

class LiveSlots {
  public:
    // The tree of slots whose liveness live(slot) gives, slot 0 to count - 1.
    template <class Live> void Build(uint32_t count, Live live) {
        tree_.assign(count, 0);
        for (uint32_t at = 1; at <= count; ++at) {
            tree_[at - 1] += live(at - 1) ? 1 : 0;
            const uint32_t parent = at + LowBit(at);
            if (parent <= count) tree_[parent - 1] += tree_[at - 1];
        }
    }

    uint32_t Size() const { return static_cast<uint32_t>(tree_.size()); }

    // One more slot at the end, live or a hole.
    void PushBack(bool live) {
        const auto at = static_cast<uint32_t>(tree_.size() + 1);
        uint32_t sum = live ? 1 : 0;
        // The node covers (at - LowBit(at), at]: the live slots before at within it.
        for (uint32_t below = at - 1; below > at - LowBit(at); below -= LowBit(below))
            sum += tree_[below - 1];
        tree_.push_back(sum);
    }

    // Drops the last slot; no other node covers it.
    void PopBack() { tree_.pop_back(); }

    // The live slot becomes a hole.
    void MarkHole(uint32_t slot) {
        for (auto at = slot + 1; at <= tree_.size(); at += LowBit(at))
            --tree_[at - 1];
    }

    // The slot of the live entry with index live entries before it; Size() when there are
    // not that many.
    uint32_t FindLive(uint32_t index) const {
        const auto size = static_cast<uint32_t>(tree_.size());
        uint32_t step = 1;
        while (step <= size / 2)
            step *= 2;
        uint32_t at = 0;
        uint32_t left = index + 1; // live slots still to pass, this one included
        for (; step != 0; step /= 2) {
            if (at + step <= size && tree_[at + step - 1] < left) {
                at += step;
                left -= tree_[at - 1];
            }
        }
        return at;
    }

    void Clear() { tree_.clear(); }

  private:
    static uint32_t LowBit(uint32_t at) { return at & (~at + 1); }

    // tree_[at - 1] counts the live slots of (at - LowBit(at), at], slots numbered from 1.
    std::vector<uint32_t> tree_;
};
