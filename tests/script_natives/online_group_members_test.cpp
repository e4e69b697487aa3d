// The member list of an online group: the service's lists, full and as changes, matched
// ignoring case, with a report per change; the script's own calls matched by exact name.
#include "script_natives/online_group_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/buffer_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One member as the wire carries it: its name, and a status byte where 255 means removal in the
// change lists.
struct Entry {
    std::string name;
    uint8_t status;
};

// u16 count, then each entry as int32 length, the text, the status byte.
Bytes MemberList(const std::vector<Entry>& entries) {
    // The count is written low byte first: two entries give {2, 0}.
    Bytes bytes = {static_cast<uint8_t>(entries.size()), static_cast<uint8_t>(entries.size() >> 8)};
    for (const Entry& entry : entries) {
        const uint32_t length = static_cast<uint32_t>(entry.name.size());
        // The name's length follows as four bytes, low byte first: "bob" gives 3, 0, 0, 0, then
        // 'b', 'o', 'b' and the status byte, eight bytes in all.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(length >> shift));
        bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
        bytes.push_back(entry.status);
    }
    return bytes;
}

class OnlineGroupMembersTest : public ::testing::Test {
  protected:
    // The bytes go into a fresh stream that is rewound to 0 so reading starts at the count; empty
    // input skips the write and reads from an empty stream.
    bool Read(const Bytes& bytes, bool full) {
        BufferStream stream;
        if (!bytes.empty()) stream.Buffer().Write(bytes.data(), 1, bytes.size());
        stream.Buffer().Seek(0, 0);
        return members_.Read(stream.Stream(), full,
                             [this](OnlineGroupMembers::Change change, const Kiv::PString& name) {
                                 // The array is indexed by the Change value, so its order has to
                                 // follow the enumeration's.
                                 static const char* const kNames[] = {"added", "status", "removed"};
                                 changes_.push_back(std::string(kNames[static_cast<int>(change)]) +
                                                    " " + std::string(name.View()));
                             });
    }
    // Gives each member as "name=status" in index order.
    std::vector<std::string> Listed() const {
        std::vector<std::string> listed;
        for (int32_t i = 0; i < members_.Count(); ++i)
            listed.push_back(std::string(members_.NameAt(i).View()) + "=" +
                             std::to_string(members_.StatusAt(i)));
        return listed;
    }

    OnlineGroupMembers members_;
    std::vector<std::string> changes_;
};

using Strings = std::vector<std::string>;

TEST_F(OnlineGroupMembersTest, ServiceListsMatchNamesIgnoringCase) {
    ASSERT_TRUE(Read(MemberList({{"bob", 1}, {"Ann", 2}}), true));
    EXPECT_EQ(changes_, (Strings{"added bob", "added Ann"}));

    struct Case {
        std::vector<Entry> entries;
        bool changed;
        Strings changes;
        Strings listed;
    };
    // The cases run in order on the members the previous case left. "Bob" with an unchanged status
    // changes nothing and keeps the stored "bob"; "BOB" 3 updates the status but reports the name
    // as received; status 255 removes "ann" and ignores the unknown "carl"; within one list, "dan"
    // is added and then removed by "DAN" 255.
    const Case cases[] = {
        {{{"Bob", 1}}, false, {}, {"bob=1", "Ann=2"}},
        {{{"BOB", 3}}, true, {"status BOB"}, {"bob=3", "Ann=2"}},
        {{{"ann", 255}, {"carl", 255}}, true, {"removed ann"}, {"bob=3"}},
        {{{"nobody", 255}}, false, {}, {"bob=3"}},
        {{{"dan", 0}, {"DAN", 255}}, true, {"added dan", "removed DAN"}, {"bob=3"}},
    };
    for (const Case& c : cases) {
        changes_.clear();
        EXPECT_EQ(Read(MemberList(c.entries), false), c.changed);
        EXPECT_EQ(changes_, c.changes);
        EXPECT_EQ(Listed(), c.listed);
    }
}

TEST_F(OnlineGroupMembersTest, AFullListReplacesTheMembers) {
    Read(MemberList({{"bob", 1}}), true);
    changes_.clear();
    // Clearing counts as a change even when the new list is empty; the old members are
    // not reported one by one.
    EXPECT_TRUE(Read(MemberList({}), true));
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(members_.Count(), 0);
    // An empty full list arriving when there are already no members answers false.
    EXPECT_FALSE(Read(MemberList({}), true));
    EXPECT_TRUE(Read(MemberList({{"bob", 1}}), true));
    EXPECT_EQ(changes_, (Strings{"added bob"}));
}

TEST_F(OnlineGroupMembersTest, ACutListKeepsTheEntriesThatArrivedWhole) {
    Bytes bytes = MemberList({{"ann", 1}, {"bob", 2}});
    // Dropping two bytes cuts bob's last letter and his status, and the count is raised to 200:
    // ann, who arrived whole, is still taken and the read answers true.
    bytes.resize(bytes.size() - 2);
    bytes[0] = 200; // more entries promised than sent
    EXPECT_TRUE(Read(bytes, false));
    EXPECT_EQ(Listed(), (Strings{"ann=1"}));
    // One byte cannot hold the two-byte count, so neither it nor empty input gives a change.
    EXPECT_FALSE(Read({7}, false));
    EXPECT_FALSE(Read({}, false));
}

TEST_F(OnlineGroupMembersTest, TheScriptsCallsMatchTheExactName) {
    Read(MemberList({{"bob", 4}}), true);
    // The script's Add matches names exactly, so "Bob" joins beside the service's "bob" with
    // status 0, and adding it again answers false.
    EXPECT_TRUE(members_.Add(Kiv::PString("Bob")));
    EXPECT_FALSE(members_.Add(Kiv::PString("Bob")));
    EXPECT_EQ(Listed(), (Strings{"bob=4", "Bob=0"}));
    EXPECT_EQ(members_.Find(Kiv::PString("BOB")), -1);
    EXPECT_EQ(members_.Find(Kiv::PString("Bob")), 1);
    EXPECT_FALSE(members_.Remove(Kiv::PString("BOB")));
    EXPECT_TRUE(members_.Remove(Kiv::PString("bob")));
    EXPECT_EQ(Listed(), (Strings{"Bob=0"}));
    // Indexes out of range, negative or far past the end, answer status 0 and an empty name.
    for (int32_t index : {-1, 1, 1 << 30}) {
        EXPECT_EQ(members_.StatusAt(index), 0) << index;
        EXPECT_TRUE(members_.NameAt(index).View().empty()) << index;
    }
}

} // namespace
