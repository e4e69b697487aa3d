// The world-list stream: the version-5 bytes written by hand, reading them back through a
// factory, the older versions, the item-state and state blocks, and hostile streams (slots,
// lengths, truncation) that must end the read without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "world_list_support.h"

using namespace worldtest;

namespace {

// This word marks a versioned block. Without it, an item-state block is read as version 0, and a
// state block is not applied.
constexpr uint32_t kMarker = 0xFEEDCEEB;
// This all-ones word ends a record list or an item-state block. An item without a KUID also writes
// it in place of each KUID word.
constexpr uint32_t kEnd = 0xFFFFFFFF;
// KUID 3:1000:2 in the stream: content id, then version << 25 | user id.
const Bytes kKuidBytes = Words({1000, 2u << 25 | 3});

// Two items at slots 0 and 2 of list 7; only the first has value bit 2 in its flags.
const Bytes kTwoItemsOneWritten = Join({
    Words({5, 7}),
    Words({0, kLibraryType}),
    kKuidBytes,
    Words({2}),
    Bytes{'A', 'B'},
    Words({kEnd}),
    Words({32, kMarker, 5, 7}),
    Words({0, kLibraryType, 4, 9}),
    Words({kEnd}),
});

// A version-5 stream of list 7 holding one record of a type and payload, and an empty
// item-state block.
Bytes OneRecord(uint32_t slot, uint32_t type, const std::string& payload) {
    // The closing 16 is the size in bytes of the item-state block after its own size word: marker,
    // version, list id and end word, four bytes each.
    return Join({Words({5, 7, slot, type}), kKuidBytes,
                 Words({static_cast<uint32_t>(payload.size())}),
                 Bytes(payload.begin(), payload.end()), Words({kEnd, 16, kMarker, 5, 7, kEnd})});
}

} // namespace

class WorldListStream : public ::testing::Test {
  protected:
    // This factory is kept alive for each test so that records of kLibraryType can be made during
    // a read.
    TestFactory factory_{kLibraryType};
    int owner_ = 0;
    // List id 1 differs from the 7 written in the streams, so the tests can check that a read
    // leaves the list's own id alone.
    WorldList list_{&owner_, 1, nullptr};

    // The default of 4 has the item-state block applied. A value of 0 reads the records only.
    bool ReadBytes(const Bytes& bytes, int32_t stateFlags = 4) {
        MemoryStream stream(bytes);
        return list_.Read(stream.Stream(), false, stateFlags);
    }
    // Gives null for an empty slot or for an item that is not a TestItem.
    TestItem* Item(int32_t slot) { return dynamic_cast<TestItem*>(list_.GetItem(slot)); }
};

// With mask 4 and value 4, only the first item is written, because its flags 5 carry bit 2. Its
// item state follows in the block, whose size 32 counts the eight words after the size word.
TEST_F(WorldListStream, WriteGivesTheVersionFiveBytesWithTheItemStatesAskedFor) {
    WorldList list(nullptr, 7, nullptr);
    TestItem* first = new TestItem(kLibraryType, 5);
    first->kuid = KUID(3, 1000, 2);
    first->payload = "AB";
    first->itemState = std::string("\x09\0\0\0", 4);
    TestItem* second = new TestItem(kStateType, 1);
    second->payload = "never";
    list.AddItem(first);
    list.AddItem(second);
    MemoryStream out;
    list.Write(out.Stream(), 4, 4);
    EXPECT_EQ(out.Contents(), kTwoItemsOneWritten);
    EXPECT_EQ(first->seenListId, 7) << "the list id is published while the payload is written";
    EXPECT_EQ(WorldList::CurrentListId(), -1);

    MemoryStream noStates;
    // Value 0 under mask 4 selects only the second item, whose flags 1 lack bit 2. The item-state
    // block stays empty, and the item's missing KUID is written as two end words.
    list.Write(noStates.Stream(), 4, 0);
    const Bytes expected =
        Join({Words({5, 7}), Words({2, kStateType, kEnd, kEnd}), Words({5}),
              Bytes{'n', 'e', 'v', 'e', 'r'}, Words({kEnd, 16, kMarker, 5, 7, kEnd})});
    EXPECT_EQ(noStates.Contents(), expected);

    // Item states go out only when the masked value has bit 2: not when the mask leaves it out.
    MemoryStream unmasked;
    list.Write(unmasked.Stream(), 0, 4);
    const Bytes everyRecord =
        Join({Words({5, 7}), Words({0, kLibraryType}), kKuidBytes, Words({2}), Bytes{'A', 'B'},
              Words({2, kStateType, kEnd, kEnd}), Words({5}), Bytes{'n', 'e', 'v', 'e', 'r'},
              Words({kEnd, 16, kMarker, 5, 7, kEnd})});
    EXPECT_EQ(unmasked.Contents(), everyRecord);
}

// While the item reads, list id 7, the record's KUID and the owner are published to it. All three
// are reset once the read ends, and the list keeps its own id 1.
TEST_F(WorldListStream, ReadMakesItemsThroughTheFactoryAndRestoresTheListId) {
    ASSERT_TRUE(ReadBytes(kTwoItemsOneWritten));
    TestItem* item = Item(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(factory_.made, 1);
    EXPECT_EQ(item->payload, "AB");
    EXPECT_EQ(item->itemState, std::string("\x09\0\0\0", 4));
    EXPECT_EQ(item->seenListId, 7);
    EXPECT_EQ(item->seenKUID, KUID(3, 1000, 2));
    EXPECT_EQ(item->seenOwner, &owner_);
    EXPECT_EQ(list_.GetListId(), 1);
    EXPECT_EQ(WorldList::CurrentListId(), -1);
    EXPECT_TRUE(WorldList::CurrentItemKUID().IsNull());
    EXPECT_EQ(WorldList::CurrentListOwner(), nullptr);

    // A second read finds the item of that type in the slot and lets it read the payload.
    ASSERT_TRUE(ReadBytes(OneRecord(0, kLibraryType, "CD"), 0));
    EXPECT_EQ(Item(0), item);
    EXPECT_EQ(item->payload, "CD");
    EXPECT_EQ(factory_.made, 1);
    // A record of another type replaces it.
    TestFactory other(kStateType);
    ASSERT_TRUE(ReadBytes(OneRecord(0, kStateType, "EF"), 0));
    ASSERT_NE(Item(0), nullptr);
    EXPECT_EQ(Item(0)->GetTypeCode(), kStateType);
    EXPECT_EQ(Item(0)->payload, "EF");
}

TEST_F(WorldListStream, TheItemStateBlockIsAppliedOnlyWhenAsked) {
    // Flags of 0 leave the block unread, so the state written for slot 0 is never applied.
    ASSERT_TRUE(ReadBytes(kTwoItemsOneWritten, 0));
    ASSERT_NE(Item(0), nullptr);
    EXPECT_EQ(Item(0)->itemState, "");
    // Without the marker the block is version 0: its entries carry no type code and meet
    // items of type 0x20202020 only.
    const Bytes unmarked = Join({Words({4, kEnd}), Words({16, 0, 4, 0x61616161, kEnd})});
    ASSERT_TRUE(ReadBytes(unmarked));
    EXPECT_EQ(Item(0)->itemState, "");
    // A blank-typed item placed in slot 1 is the one that the version-0 entry can fill.
    TestItem* blank = new TestItem(WorldList::kBlankTypeCode);
    ASSERT_TRUE(list_.AddItemAt(1, blank));
    const Bytes unmarkedForSlot1 = Join({Words({4, kEnd}), Words({16, 1, 4, 0x61616161, kEnd})});
    ASSERT_TRUE(ReadBytes(unmarkedForSlot1));
    EXPECT_EQ(blank->itemState, "aaaa");
}

TEST_F(WorldListStream, OlderVersions) {
    // Version 1 is accepted, but the words after the version make no record.
    EXPECT_TRUE(ReadBytes(Words({1, 0, kLibraryType, 0})));
    EXPECT_EQ(list_.GetSlotCount(), 0) << "version 1 has no records";
    // Version 2: payloads without lengths, read by the factory straight from the stream.
    EXPECT_TRUE(ReadBytes(Join({Words({2, 4, kLibraryType}), Bytes{'x'}})));
    ASSERT_NE(Item(4), nullptr);
    EXPECT_EQ(Item(4)->payload, "x");
    // A version-2 record has no length, so an unknown type cannot be stepped over and the read
    // fails.
    EXPECT_FALSE(ReadBytes(Words({2, 6, 0x12345678, kEnd}))) << "no factory ends a version-2 read";
    // Version 3: lengths, no item-state block; a version-4 block is read.
    EXPECT_TRUE(ReadBytes(
        Join({Words({3, 8, kLibraryType}), kKuidBytes, Words({1}), Bytes{'y'}, Words({kEnd})})));
    ASSERT_NE(Item(8), nullptr);
    EXPECT_EQ(Item(8)->payload, "y");
    // The version-4 block names list 33 and an empty state for slot 8. The list keeps its own id
    // 1.
    EXPECT_TRUE(
        ReadBytes(Join({Words({4, kEnd}), Words({28, kMarker, 4, 33, 8, kLibraryType, 0, kEnd})})));
    EXPECT_EQ(list_.GetListId(), 1);
}

// After every case, the list must hold at most one slot, have nothing in slot 0 and keep its own
// id. No list id may stay published.
TEST_F(WorldListStream, HostileStreamsEndTheReadWithoutHarm) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
    };
    const Case cases[] = {
        {"version 0", Words({0}), false},
        {"version 6", Words({6, 7, kEnd}), false},
        {"no version", Bytes{5, 0}, false},
        {"payload length 0x1000000",
         Join({Words({5, 7, 0, kLibraryType}), kKuidBytes, Words({0x1000000})}), false},
        {"slot 0x7FFFFFFF", OneRecord(0x7FFFFFFF, kLibraryType, "z"), false},
        {"slot -2", OneRecord(static_cast<uint32_t>(-2), kLibraryType, "z"), false},
        {"slot 2^20", OneRecord(1u << 20, kLibraryType, "z"), false},
        {"truncated payload",
         Join({Words({5, 7, 0, kLibraryType}), kKuidBytes, Words({100}), Bytes{'a'}}), false},
        {"stream ends after the version", Words({5, 7}), true},
        {"unknown type in version 5 is skipped",
         Join({Words({5, 7, 0, 0x12345678}), kKuidBytes, Words({1}), Bytes{'q'},
               Words({kEnd, 16, kMarker, 5, 7, kEnd})}),
         true},
        {"item-state slot -2",
         Join({Words({5, 7, kEnd}), Words({16, kMarker, 5, 7, static_cast<uint32_t>(-2)})}), false},
    };
    // Clearing first lets each case start from an empty list.
    for (const Case& c : cases) {
        list_.Clear();
        EXPECT_EQ(ReadBytes(c.bytes), c.read) << c.what;
        EXPECT_LE(list_.GetSlotCount(), 1) << c.what;
        EXPECT_EQ(list_.GetItem(0), nullptr) << c.what;
        EXPECT_EQ(list_.GetListId(), 1) << c.what;
    }
    EXPECT_EQ(WorldList::CurrentListId(), -1);
}

// A payload may be 0xFFFFFF bytes long and no longer, even when the stream holds it all.
TEST_F(WorldListStream, ThePayloadLengthIsBoundedAt0xFFFFFF) {
    // A 0xFFFFFF-byte record of an unknown type is stepped over and the record at slot 2 is read.
    // At 0x1000000 the read fails and slot 2 stays empty.
    for (uint32_t length : {0xFFFFFFu, 0x1000000u}) {
        list_.Clear();
        // The payload is built in full, so each pass allocates about 16 MiB.
        const Bytes bytes = Join({Words({5, 7, 0, 0x12345678}), kKuidBytes, Words({length}),
                                  Bytes(length, 'p'), Words({2, kLibraryType}), kKuidBytes,
                                  Words({1}), Bytes{'r'}, Words({kEnd, 16, kMarker, 5, 7, kEnd})});
        const bool bounded = length <= 0xFFFFFF;
        EXPECT_EQ(ReadBytes(bytes), bounded) << length;
        EXPECT_EQ(Item(2) != nullptr, bounded) << length;
    }
}

TEST_F(WorldListStream, ARecordNoFactoryMakesIsSkippedAndTheNextIsRead) {
    // The first record's type has no factory: it is skipped by its length.
    const Bytes bytes = Join({
        Words({5, 7, 0, 0x12345678}),
        kKuidBytes,
        Words({1}),
        Bytes{'q'},
        Words({2, kLibraryType}),
        kKuidBytes,
        Words({1}),
        Bytes{'r'},
        Words({kEnd, 16, kMarker, 5, 7, kEnd}),
    });
    // The read succeeding and slot 2 holding "r" shows that exactly one payload byte was stepped
    // over.
    ASSERT_TRUE(ReadBytes(bytes));
    ASSERT_NE(Item(2), nullptr);
    EXPECT_EQ(Item(2)->payload, "r");
}

// Only the kStateType item is saved. Its size of 21 counts the marker, version 1, slot 0, length
// 1, the single byte "S" and the end word.
TEST_F(WorldListStream, TheStateBlockCarriesOnlyStateItems) {
    WorldList list(nullptr, 7, nullptr);
    TestItem* state = new TestItem(kStateType);
    state->state = "S";
    TestItem* library = new TestItem(kLibraryType);
    library->state = "L";
    list.AddItem(state);
    list.AddItem(library);
    MemoryStream out;
    list.SaveState(out.Stream());
    const Bytes saved = Join({Words({21, kMarker, 1, 0, 1}), Bytes{'S'}, Words({kEnd})});
    EXPECT_EQ(out.Contents(), saved);

    struct Case {
        const char* what;
        Bytes bytes;
        std::string state;
    };
    // Version 0 is read like version 1. A size word equal to the marker, no marker, version 2, an
    // entry longer than its block, slot -2 and a slot with no item all leave the state empty.
    const Case cases[] = {
        {"saved", saved, "S"},
        {"version 0", Join({Words({21, kMarker, 0, 0, 1}), Bytes{'S'}, Words({kEnd})}), "S"},
        {"unpatched", Join({Words({kMarker, kMarker, 1, 0, 1}), Bytes{'S'}, Words({kEnd})}), ""},
        {"no marker", Join({Words({21, 0, 1, 0, 1}), Bytes{'S'}, Words({kEnd})}), ""},
        {"version 2", Join({Words({21, kMarker, 2, 0, 1}), Bytes{'S'}, Words({kEnd})}), ""},
        {"entry past the block", Join({Words({12, kMarker, 1, 0, 9}), Bytes{'S'}, Words({kEnd})}),
         ""},
        {"slot -2",
         Join({Words({21, kMarker, 1, static_cast<uint32_t>(-2), 1}), Bytes{'S'}, Words({kEnd})}),
         ""},
        {"slot beyond the table", Join({Words({21, kMarker, 1, 9, 1}), Bytes{'S'}, Words({kEnd})}),
         ""},
    };
    for (const Case& c : cases) {
        state->state.clear();
        // The trailing word 0x600D lets the test check where LoadState leaves the stream.
        MemoryStream in(Join({c.bytes, Words({0x600D})}));
        list.LoadState(in.Stream());
        EXPECT_EQ(state->state, c.state) << c.what;
        // The kLibraryType item's state must never be touched by LoadState.
        EXPECT_EQ(library->state, "L") << c.what;
        // Only accepted blocks of the saved length have their end position checked: the "saved"
        // and "version 0" cases.
        if (c.bytes.size() == saved.size() && c.state == "S") {
            int32_t after = 0;
            EXPECT_TRUE(in.Stream().ReadInt32(after, 0));
            EXPECT_EQ(after, 0x600D) << "the stream stands at the block's end";
        }
    }
}

namespace {

// An item whose payload holds a list of its own, read while the outer record is current.
class NestingItem : public TestItem {
  public:
    // The id 0x6E657374 ties this item to NestingFactory.
    NestingItem() : TestItem(0x6E657374) {}
    // ReadState reads the nested list first and only then samples the current list id and KUID.
    // What it sees is what the outer read has in effect after the nested read returns.
    void ReadState(TStream& stream) override {
        inner.Read(stream, true, 0);
        seenListId = WorldList::CurrentListId();
        seenKUID = WorldList::CurrentItemKUID();
    }
    // The inner list has id 2, unlike the 7 in the nested stream, so the test can check that the
    // nested read leaves it alone.
    WorldList inner{nullptr, 2, nullptr};
};

class NestingFactory : public WorldItemFactory {
  public:
    NestingFactory() : WorldItemFactory(0x6E657374, "nest") {}
    // Create reads the payload at once, inside the outer record's read.
    WorldFactoryItem* Create(void*, TStream& stream) override {
        auto* item = new NestingItem();
        item->ReadState(stream);
        return item;
    }
};

} // namespace

// Sampled after its nested read, the list id and KUID must still read 7 and 3:1000:2 rather than
// the reset values -1 and null. The inner list must keep its own id 2.
TEST_F(WorldListStream, APayloadHoldingAListLeavesTheOuterRecordCurrent) {
    NestingFactory nesting;
    const Bytes inner = OneRecord(0, kLibraryType, "in");
    const Bytes outer = Join({Words({5, 7, 0, 0x6E657374}), kKuidBytes,
                              Words({static_cast<uint32_t>(inner.size())}), inner,
                              Words({kEnd, 16, kMarker, 5, 7, kEnd})});
    ASSERT_TRUE(ReadBytes(outer));
    auto* item = dynamic_cast<NestingItem*>(list_.GetItem(0));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->inner.GetItem(0), nullptr);
    EXPECT_EQ(dynamic_cast<TestItem*>(item->inner.GetItem(0))->payload, "in");
    EXPECT_EQ(item->seenListId, 7);
    EXPECT_EQ(item->seenKUID, KUID(3, 1000, 2));
    EXPECT_EQ(item->inner.GetListId(), 2);
}
