// The count of live slots behind a child list's reads by index: hand-written patterns of
// live slots and holes, then long random runs of its edits against a plain vector, through
// sizes that cross powers of two (where the tree's nodes change shape).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/soup/live_slots.h"

namespace {

// Every live slot is found by its index, and one index past them finds the size.
void ExpectFinds(const LiveSlots& slots, const std::vector<bool>& live) {
    ASSERT_EQ(slots.Size(), live.size());
    uint32_t index = 0;
    for (uint32_t slot = 0; slot < live.size(); ++slot) {
        if (!live[slot]) continue;
        ASSERT_EQ(slots.FindLive(index), slot) << index;
        ++index;
    }
    ASSERT_EQ(slots.FindLive(index), live.size());
}

TEST(SoupLiveSlots, FindsTheNthLiveSlotOfHandWrittenPatterns) {
    const struct {
        const char* pattern;
        std::vector<uint32_t> slots; // of live index 0, 1, ..., then one past the last
    } cases[] = {
        {"", {0}},
        {"1", {0, 1}},
        {"0", {1}},
        {"1101", {0, 1, 3, 4}},
        {"0001", {3, 4}},
        {"10000000", {0, 8}},
        {"000000001", {8, 9}},
        {"0110100111", {1, 2, 4, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string pattern = c.pattern;
        LiveSlots slots;
        slots.Build(static_cast<uint32_t>(pattern.size()),
                    [&pattern](uint32_t at) { return pattern[at] == '1'; });
        for (uint32_t index = 0; index < c.slots.size(); ++index)
            EXPECT_EQ(slots.FindLive(index), c.slots[index]) << index;
        // Grown one slot at a time, the same pattern answers the same.
        LiveSlots grown;
        for (char slot : pattern)
            grown.PushBack(slot == '1');
        for (uint32_t index = 0; index < c.slots.size(); ++index)
            EXPECT_EQ(grown.FindLive(index), c.slots[index]) << index;
    }
}

TEST(SoupLiveSlots, RandomEditsAnswerAsAPlainVector) {
    std::mt19937 random(7);
    for (int run = 0; run < 20; ++run) {
        std::vector<bool> live;
        LiveSlots slots;
        const uint32_t start = random() % 70;
        for (uint32_t at = 0; at < start; ++at)
            live.push_back(random() % 3 != 0);
        slots.Build(start, [&live](uint32_t at) { return live[at]; });
        for (int step = 0; step < 300; ++step) {
            const unsigned what = random() % 10;
            if (what < 5) {
                live.push_back(what != 0);
                slots.PushBack(what != 0);
            } else if (what < 8 && !live.empty()) {
                const auto slot = static_cast<uint32_t>(random() % live.size());
                if (!live[slot]) continue;
                live[slot] = false;
                slots.MarkHole(slot);
            } else if (!live.empty()) {
                live.pop_back();
                slots.PopBack();
            }
            ExpectFinds(slots, live);
        }
    }
}

} // namespace
