// Utils::PriorityQueue: the 1-based min-heap over the low 30 bits of a message's time word,
// the order of equal keys, removal from the middle, and a random run against a sorted model.
#include "foundation/utils/priority_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// TimeWord gives the raw word; the heap keys only on its low 30 bits.
struct TestMessage {
    uint32_t time;
    int id;
    uint32_t TimeWord() const { return time; }
};

using Heap = Utils::PriorityQueue<TestMessage>;

// In the 1-based heap the parent of slot i is i / 2, so every slot from 2 up is checked against
// its parent's masked key.
void ExpectHeapOrder(const Heap& heap) {
    for (uint32_t i = 2; i <= heap.Count(); ++i)
        ASSERT_LE(heap.At(i / 2)->time & Heap::kKeyMask, heap.At(i)->time & Heap::kKeyMask) << i;
}

TEST(UtilsPriorityQueue, EqualKeysNeverPassEachOtherUpward) {
    TestMessage early{5, 1}, late{5, 2}, later{5, 3};
    Heap heap;
    ASSERT_TRUE(heap.Push(&early));
    ASSERT_TRUE(heap.Push(&late));
    ASSERT_TRUE(heap.Push(&later));
    // With three equal keys the first one pushed stays at the root.
    EXPECT_EQ(heap.At(1), &early);
    EXPECT_EQ(heap.Pop(), &early);
    TestMessage sooner{4, 4};
    // Key 4 is lower than the remaining 5s, so it rises to the root and is popped next.
    ASSERT_TRUE(heap.Push(&sooner));
    EXPECT_EQ(heap.Pop(), &sooner);
}

TEST(UtilsPriorityQueue, KeysAreTheLow30BitsComparedPlainly) {
    // 0xC0000001 masks to 1, 0x40000000 to 0, and 0x3FFFFFFF is the largest possible key.
    TestMessage flagged{0xC0000001, 1}; // key 1
    TestMessage plain{0x00000002, 2};
    TestMessage largest{0x3FFFFFFF, 3};
    TestMessage zero{0x40000000, 4}; // key 0
    Heap heap;
    for (TestMessage* m : {&largest, &plain, &flagged, &zero})
        ASSERT_TRUE(heap.Push(m));
    EXPECT_EQ(heap.Pop(), &zero);
    EXPECT_EQ(heap.Pop(), &flagged);
    EXPECT_EQ(heap.Pop(), &plain);
    EXPECT_EQ(heap.Pop(), &largest);
    // An empty heap pops null.
    EXPECT_EQ(heap.Pop(), nullptr);
}

TEST(UtilsPriorityQueue, RemoveAtRestoresOrderEitherWay) {
    // The last item moved into a removed slot may need to sink or to rise.
    std::vector<TestMessage> messages = {{1, 0}, {10, 1}, {2, 2}, {11, 3}, {12, 4}, {3, 5}, {4, 6}};
    // A fresh heap is built for each removal, covering every slot from 1 to 7.
    for (uint32_t index = 1; index <= messages.size(); ++index) {
        SCOPED_TRACE(index);
        Heap heap;
        for (TestMessage& m : messages)
            ASSERT_TRUE(heap.Push(&m));
        TestMessage* removed = heap.At(index);
        EXPECT_EQ(heap.RemoveAt(index), removed);
        EXPECT_EQ(heap.Count(), messages.size() - 1);
        ExpectHeapOrder(heap);
    }
    Heap heap;
    // Slot 0 is outside the 1-based range, and slot 1 of an empty heap holds nothing.
    EXPECT_EQ(heap.RemoveAt(0), nullptr);
    EXPECT_EQ(heap.RemoveAt(1), nullptr);
}

TEST(UtilsPriorityQueue, RandomRunPopsInKeyOrder) {
    std::mt19937 random(4116);
    std::vector<TestMessage> messages(3000);
    for (size_t i = 0; i < messages.size(); ++i)
        messages[i] = {static_cast<uint32_t>(random() % 500), static_cast<int>(i)};
    Heap heap;
    std::vector<uint32_t> model;
    size_t pushed = 0;
    while (pushed < messages.size() || heap.Count() > 0) {
        // While messages remain, two steps in three push; otherwise the step removes an item.
        if (pushed < messages.size() && random() % 3 != 0) {
            ASSERT_TRUE(heap.Push(&messages[pushed]));
            model.push_back(messages[pushed++].time);
        } else if (heap.Count() > 0) {
            const uint32_t index = 1 + random() % heap.Count();
            // The root is removed through Pop; any other slot goes through RemoveAt.
            const uint32_t key = (index == 1 ? heap.Pop() : heap.RemoveAt(index))->time;
            if (index == 1) {
                // Only a pop must return the smallest key. RemoveAt returns whatever item was in
                // that slot.
                ASSERT_EQ(key, *std::min_element(model.begin(), model.end()));
            }
            // The model holds only keys, so erasing any one entry with this key keeps it in step
            // with the heap.
            model.erase(std::find(model.begin(), model.end(), key));
        }
        ASSERT_EQ(heap.Count(), model.size());
        ExpectHeapOrder(heap);
    }
    heap.Clear();
    EXPECT_EQ(heap.Count(), 0u);
}

} // namespace
