// Utils::UIntHashTable and Utils::HashTable: buckets by (key >> 1) mod 97 and by Hash,
// sorted chains, refused duplicates, iteration across buckets, erasing through an iterator
// and the clearing operations (ASan checks what they free); an ordered table against a plain
// one under the same random edits, and nodes placed later against nodes placed at once.
#include "foundation/utils/hash_table.h"
#include "foundation/utils/raw_memory.h"
#include "foundation/utils/uint_hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Collects the keys by walking Begin and then Next, in iteration order. Begin returns false for an
// empty or uninitialised table.
std::vector<uintptr_t> Keys(const Utils::UIntHashTable& table) {
    std::vector<uintptr_t> keys;
    Utils::UIntHashTable::Iterator it;
    for (bool more = table.Begin(it); more; more = it.Next())
        keys.push_back(it.Current()->key);
    return keys;
}

TEST(UIntHashTable, KeysShareABucketByKeyShiftedRightOneModulo97) {
    Utils::UIntHashTable table;
    ASSERT_TRUE(table.Init());
    EXPECT_EQ(table.BucketCount(), 97u);
    // Inserted in a scrambled order; iteration goes bucket by bucket, each chain ascending.
    const uintptr_t inserted[] = {3, 196, 195, 2, 0, 194, 1, 5, 4};
    // All nine keys are distinct, so every Insert succeeds. 194 and 195 shift to 97 and land in
    // bucket 0, while 196 shifts to 98 and lands in bucket 1.
    for (uintptr_t key : inserted)
        ASSERT_TRUE(table.Insert(key, nullptr)) << key;
    // Bucket 0: 0, 1, 194, 195 (97 * 2 = 194); bucket 1: 2, 3, 196; bucket 2: 4, 5.
    EXPECT_EQ(Keys(table), (std::vector<uintptr_t>{0, 1, 194, 195, 2, 3, 196, 4, 5}));
    EXPECT_EQ(table.EntryCount(), 9u);
}

TEST(UIntHashTable, ADuplicateKeyIsRefusedAndFindStopsAtTheSortedPlace) {
    Utils::UIntHashTable table;
    ASSERT_TRUE(table.Init());
    int first = 1;
    int second = 2;
    ASSERT_TRUE(table.Insert(2, &first));
    // The second Insert is refused and keeps the first value, as the Find below shows.
    EXPECT_FALSE(table.Insert(2, &second));
    EXPECT_EQ(table.EntryCount(), 1u);
    Utils::UIntHashTable::Iterator it;
    ASSERT_TRUE(table.Find(2, it));
    EXPECT_EQ(it.Current()->value, &first);
    // 3 >> 1 = 1 shares bucket 1 with key 2, so the search walks that chain before failing.
    EXPECT_FALSE(table.Find(3, it)) << "same bucket, absent";
    EXPECT_TRUE(it.AtEnd());
    // 1000 >> 1 = 500 and 500 mod 97 = 15, which is an empty bucket.
    EXPECT_FALSE(table.Find(1000, it));
    Utils::UIntHashTable uninitialised;
    // Without Init there are no buckets, so Insert, Find and Begin all refuse.
    EXPECT_FALSE(uninitialised.Insert(1, nullptr));
    EXPECT_FALSE(uninitialised.Find(1, it));
    EXPECT_FALSE(uninitialised.Begin(it));
}

TEST(UIntHashTable, EraseAtUnlinksTheFoundEntryAndRefusesForeignOrFinishedIterators) {
    Utils::UIntHashTable table;
    Utils::UIntHashTable other;
    ASSERT_TRUE(table.Init());
    ASSERT_TRUE(other.Init());
    // 2, 3 and 196 share bucket 1, since 196 >> 1 = 98 and 98 mod 97 = 1. Key 8 goes alone to
    // bucket 4.
    for (uintptr_t key : {2, 3, 196, 8})
        ASSERT_TRUE(table.Insert(key, nullptr));
    ASSERT_TRUE(other.Insert(3, nullptr));
    Utils::UIntHashTable::Iterator it;
    ASSERT_TRUE(other.Find(3, it));
    uintptr_t key = 0;
    // The refused call leaves key unchanged, and the table keeps all four entries.
    EXPECT_FALSE(table.EraseAt(&key, it)) << "an iterator of another table";
    Utils::UIntHashTable::Iterator finished;
    EXPECT_FALSE(table.EraseAt(&key, finished));
    ASSERT_TRUE(table.Find(3, it));
    ASSERT_TRUE(table.EraseAt(&key, it));
    EXPECT_EQ(key, 3u);
    EXPECT_EQ(it.Current()->key, 196u) << "moved on to the successor";
    ASSERT_TRUE(table.Find(196, it));
    // A null key pointer is accepted when the caller does not need the erased key.
    ASSERT_TRUE(table.EraseAt(nullptr, it));
    EXPECT_EQ(it.Current()->key, 8u) << "the chain ended: the next bucket";
    EXPECT_EQ(Keys(table), (std::vector<uintptr_t>{2, 8}));
    EXPECT_EQ(table.EntryCount(), 2u);
}

// Counts its own destruction through a shared counter, so a test can tell how many values were
// deleted.
struct Value {
    explicit Value(int* deletions) : deletions(deletions) {}
    ~Value() { ++*deletions; }
    int* deletions;
};

TEST(UIntHashTable, ClearingFreesEntriesAndOnRequestValuesOrKeys) {
    int deletions = 0;
    Utils::UIntHashTable values;
    ASSERT_TRUE(values.Init());
    // The keys 0, 7, ..., 294 make 294 / 7 + 1 = 43 entries.
    for (uintptr_t key = 0; key < 300; key += 7)
        ASSERT_TRUE(values.Insert(key, new Value(&deletions)));
    values.ClearDeletingValues<Value>();
    EXPECT_EQ(deletions, 43);
    EXPECT_EQ(values.EntryCount(), 0u);
    EXPECT_EQ(values.BucketCount(), 97u) << "Clear keeps the buckets";
    Utils::UIntHashTable::Iterator it;
    EXPECT_FALSE(values.Begin(it));

    Utils::UIntHashTable keys;
    ASSERT_TRUE(keys.Init());
    for (const char* text : {"alpha", "beta", "gamma"}) {
        // Each key is really a pointer to a text copy from AllocRaw, so ClearDeletingKeys has
        // something to free and ASan checks that it does.
        auto* copy = static_cast<char*>(Utils::AllocRaw(std::strlen(text) + 1));
        std::strcpy(copy, text);
        ASSERT_TRUE(keys.Insert(reinterpret_cast<uintptr_t>(copy), nullptr));
    }
    keys.ClearDeletingKeys();
    EXPECT_EQ(keys.EntryCount(), 0u);
    ASSERT_TRUE(keys.Insert(1, nullptr));
    // Release drops the buckets, so the following Insert is refused until Init runs again.
    keys.Release();
    EXPECT_EQ(keys.BucketCount(), 0u);
    EXPECT_FALSE(keys.Insert(1, nullptr));
    ASSERT_TRUE(keys.Init());
    ASSERT_TRUE(keys.Insert(1, nullptr)); // the destructor frees this entry
}

// A symbol-like node: a name hashed by its first letter, ordered by the name.
class NameNode : public Utils::IHashNode {
  public:
    explicit NameNode(const char* name) : name_(name) {}
    // Casting to uint8_t keeps bytes of 0x80 and above positive. Every name that starts with the
    // same letter shares a bucket.
    uint32_t Hash() const override { return static_cast<uint8_t>(name_[0]); }
    int32_t Compare(const IHashNode& other) const override {
        return std::strcmp(name_, static_cast<const NameNode&>(other).name_);
    }
    const char* Name() const { return name_; }

  private:
    const char* name_;
};

TEST(HashTable, IntrusiveNodesKeepSortedChainsAndRefuseEqualNodes) {
    Utils::HashTable table;
    Utils::HashTable::Iterator it;
    NameNode loose("x");
    // Before Init there are no buckets, so Insert refuses.
    EXPECT_FALSE(table.Insert(&loose)) << "no buckets yet";
    ASSERT_TRUE(table.Init(31));
    NameNode nodes[] = {NameNode("bb"), NameNode("b"), NameNode("a"), NameNode("ba"),
                        NameNode("\x7f")};
    for (NameNode& node : nodes)
        ASSERT_TRUE(table.Insert(&node));
    NameNode twin("ba");
    // The twin compares equal to the stored "ba", so the table refuses it even though it is a
    // different object.
    EXPECT_FALSE(table.Insert(&twin));
    EXPECT_EQ(table.EntryCount(), 5u);
    std::vector<std::string> order;
    for (bool more = table.Begin(it); more; more = it.Next())
        order.push_back(static_cast<NameNode*>(it.Current())->Name());
    // 'a' is 97 (bucket 4), 'b' 98 (bucket 5), 0x7f is 127 (bucket 3).
    EXPECT_EQ(order, (std::vector<std::string>{"\x7f", "a", "b", "ba", "bb"}));
    // Find matches by Compare and returns the stored node, not the twin used as the probe.
    ASSERT_TRUE(table.Find(twin, it));
    EXPECT_EQ(it.Current(), &nodes[3]);
    NameNode absent("bc");
    // "bc" would sit after "bb" in bucket 5, and no stored node there compares equal to it.
    EXPECT_FALSE(table.Find(absent, it));
    table.Release();
    EXPECT_EQ(table.BucketCount(), 0u);
    EXPECT_EQ(table.EntryCount(), 0u);
}

// The names of the table's nodes in iteration order.
std::vector<std::string> Names(const Utils::HashTable& table) {
    std::vector<std::string> names;
    Utils::HashTable::Iterator it;
    // Begin returns false when there is nothing to visit.
    for (bool more = table.Begin(it); more; more = it.Next())
        names.push_back(static_cast<NameNode*>(it.Current())->Name());
    return names;
}

TEST(HashTable, AnOrderedTableAnswersAndIteratesAsAPlainOne) {
    // Few buckets and names of a few letters: long chains, many repeats.
    std::vector<std::string> texts;
    // This builds 5 * 8 * 2 = 80 names, and each single letter appears eight times. With 3
    // buckets, 'a' and 'd' share one bucket, 'b' and 'e' another, and 'c' the third.
    for (char a = 'a'; a <= 'e'; ++a)
        for (char b = 'a'; b <= 'h'; ++b)
            texts.push_back(std::string{a, b}), texts.push_back(std::string{a});
    // Nodes are intrusive: each table has its own, and a twin of equal name for each.
    std::vector<NameNode> plainNodes;
    for (const std::string& text : texts)
        plainNodes.emplace_back(text.c_str());
    // The copy is taken before the twins are appended, so each vector ends up with 160 nodes of
    // its own.
    std::vector<NameNode> orderedNodes(plainNodes);
    const size_t count = plainNodes.size();
    for (size_t i = 0; i < count; ++i)
        plainNodes.push_back(plainNodes[i]), orderedNodes.push_back(orderedNodes[i]);
    Utils::HashTable plain;
    Utils::HashTable ordered;
    ASSERT_TRUE(plain.Init(3));
    ASSERT_TRUE(ordered.Init(3, true));
    // A fixed seed makes every run replay the same sequence of edits.
    std::mt19937 random(43);
    const auto name = [](const Utils::HashTable::Iterator& it) {
        return it.Current() ? std::string(static_cast<NameNode*>(it.Current())->Name())
                            : std::string("-");
    };
    for (int step = 0; step < 4000; ++step) {
        // The same index picks matching nodes in both tables, so both receive the same edit.
        const size_t pick = random() % plainNodes.size();
        NameNode& one = plainNodes[pick];
        NameNode& other = orderedNodes[pick];
        Utils::HashTable::Iterator a;
        Utils::HashTable::Iterator b;
        switch (random() % 3) {
        case 0:
            // The two results must agree, including the refusals for a node whose equal is already
            // inside.
            ASSERT_EQ(plain.Insert(&one), ordered.Insert(&other)) << step;
            break;
        case 1:
            ASSERT_EQ(plain.Remove(&one), ordered.Remove(&other)) << step;
            break;
        default:
            ASSERT_EQ(plain.Find(one, a), ordered.Find(other, b)) << step;
            // The nodes live in different vectors, so this compares their indices within their own
            // vectors, or -1 when nothing was found.
            ASSERT_EQ(a.Current() ? static_cast<NameNode*>(a.Current()) - plainNodes.data() : -1,
                      b.Current() ? static_cast<NameNode*>(b.Current()) - orderedNodes.data() : -1)
                << step; // the same node, by its place among each table's own
            // Next after Find must move the same way in both tables, which shows the found
            // position is the same place in the chain.
            ASSERT_EQ(a.Next(), b.Next()) << step; // the iterator stands in the chain
            ASSERT_EQ(name(a), name(b)) << step;
        }
        ASSERT_EQ(plain.EntryCount(), ordered.EntryCount()) << step;
    }
    EXPECT_EQ(Names(plain), Names(ordered));
    // This checks that the run left enough entries in the table for the comparison to mean
    // something.
    EXPECT_GT(ordered.EntryCount(), 10u);
}

TEST(HashTable, NewNodesPlacedLaterIterateAsNodesPlacedAtOnce) {
    // Distinct names in a scrambled order; the lazy table reads back now and then (placing
    // what waits, a few or many at a time) and loses nodes both waiting and placed.
    std::mt19937 random(17);
    std::vector<std::string> texts;
    // The "_i" suffix keeps all 3000 names distinct, so each Insert and InsertNew should succeed.
    for (int i = 0; i < 3000; ++i)
        texts.push_back(static_cast<char>('a' + random() % 26) + std::to_string(random() % 100000) +
                        "_" + std::to_string(i));
    std::vector<NameNode> eagerNodes;
    for (const std::string& text : texts)
        eagerNodes.emplace_back(text.c_str());
    std::vector<NameNode> lazyNodes(eagerNodes);
    Utils::HashTable eager;
    Utils::HashTable lazy;
    ASSERT_TRUE(eager.Init(31, true));
    ASSERT_TRUE(lazy.Init(31, true));
    std::vector<size_t> inside;
    for (size_t next = 0; next < texts.size(); ++next) {
        ASSERT_TRUE(eager.Insert(&eagerNodes[next]));
        // The eager table places each node at once with Insert. The lazy one takes the same node
        // through InsertNew.
        ASSERT_TRUE(lazy.InsertNew(&lazyNodes[next]));
        inside.push_back(next);
        const uint32_t roll = random() % 100;
        // A roll of 0 to 19 removes a node, 20 and 21 compare the full iteration orders, and 22
        // probes the lazy table directly.
        if (roll < 20) {
            // Mostly one of the latest, now and then an old one.
            const size_t back = roll < 15 ? random() % std::min<size_t>(inside.size(), 4)
                                          : random() % inside.size();
            const size_t pick = inside[inside.size() - 1 - back];
            // The picked index is dropped from inside so that later picks choose only nodes still
            // in both tables.
            inside.erase(inside.end() - 1 - static_cast<std::ptrdiff_t>(back));
            ASSERT_TRUE(eager.Remove(&eagerNodes[pick]));
            ASSERT_TRUE(lazy.Remove(&lazyNodes[pick])) << next;
            // Removing the same node a second time must fail, whether it was still waiting or
            // already placed.
            ASSERT_FALSE(lazy.Remove(&lazyNodes[pick])) << next;
        } else if (roll < 22) {
            ASSERT_EQ(Names(eager), Names(lazy)) << next;
        } else if (roll < 23) {
            Utils::HashTable::Iterator it;
            // inside.back() is still in the table, so inserting it again must be refused.
            ASSERT_FALSE(lazy.Insert(&lazyNodes[inside.back()]))
                << "an equal node is refused after placing";
            ASSERT_TRUE(lazy.Find(lazyNodes[inside.front()], it));
            EXPECT_EQ(it.Current(), &lazyNodes[inside.front()]);
        }
        // EntryCount must agree at every step, so nodes still waiting are counted too.
        ASSERT_EQ(eager.EntryCount(), lazy.EntryCount()) << next;
    }
    EXPECT_EQ(Names(eager), Names(lazy));
    lazy.Release();
    EXPECT_EQ(lazy.EntryCount(), 0u);
}

} // namespace
