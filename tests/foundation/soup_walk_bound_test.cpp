// The bound on the nodes one walk of a soup visits: soups that share sub-soups are counted
// at every visit, so a chain of soups each holding the previous twice grows as 2^n. Just at
// the bound every walk goes on; one node past it the copy, both writers and the shown text
// fail cleanly, making and writing nothing. The search for a node looks into each node once,
// from above or from below. A copy is whole or refused at the nesting limit too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/soup/acs_text.h"
#include "foundation/soup/soup_depth.h"
#include "foundation/soup/soup_walk_budget.h"
#include "program_log_test.h"
#include "soup_binary_test_support.h"

namespace {

using namespace soup_binary_test;

// Link 0 is a container holding "x"; link k holds link k - 1 under "a" and "b". A walk of
// link k visits 3 x 2^k - 2 nodes, so under a parent it counts 3 x 2^k - 1.
ACSChunkRef Link(int k) {
    ACSChunkRef link;
    link.SetNamedTagInt("x", 1);
    for (int i = 0; i < k; ++i) {
        ACSChunkRef next;
        next.SetNamedSoup("a", link);
        next.SetNamedSoup("b", link);
        link = next;
    }
    return link;
}

int64_t LinkVisits(int k) {
    return 3 * (int64_t{1} << k) - 1;
}

// A soup whose walk visits exactly `visits` nodes: the largest links that fit, then plain
// tags for the rest.
ACSChunkRef SoupOfWalk(int64_t visits) {
    ACSChunkRef soup;
    soup.EnsureContainer();
    int name = 0;
    for (int k = 30; k >= 0; --k) {
        if (LinkVisits(k) > visits) continue;
        ACSChunkRef link = Link(k);
        soup.SetNamedSoup(std::to_string(name++).c_str(), link);
        visits -= LinkVisits(k);
    }
    for (; visits > 0; --visits)
        soup.SetNamedTagInt(std::to_string(name++).c_str(), 2);
    return soup;
}

using SoupWalkBound = ProgramLogTest;

TEST_F(SoupWalkBound, TheBoundCountsEveryVisitOfASharedSubSoup) {
    ASSERT_EQ(kMaxSoupWalkNodes, int64_t{1} << 22);
    ACSChunkRef small = Link(2);
    EXPECT_TRUE(ACSChunk::FitsWalkBound(small));
    // Link 2 as a tree of its own: every path gets its own nodes.
    ACSChunkRef copy;
    ASSERT_TRUE(copy.CopyFrom(small));
    EXPECT_NE(copy.GetNamedSoup("a").Get(), copy.GetNamedSoup("b").Get());
    EXPECT_EQ(copy.GetNamedSoup("b").GetNamedSoup("a").GetNamedTagAsInt("x", 0), 1);
    EXPECT_EQ(Written(copy), Written(small));

    EXPECT_TRUE(ACSChunk::FitsWalkBound(SoupOfWalk(kMaxSoupWalkNodes)));
    EXPECT_FALSE(ACSChunk::FitsWalkBound(SoupOfWalk(kMaxSoupWalkNodes + 1)));
    EXPECT_TRUE(ACSChunk::FitsWalkBound(ACSChunkRef()));
}

TEST_F(SoupWalkBound, PastTheBoundNothingIsCopiedOrWritten) {
    const ACSChunkRef large = SoupOfWalk(kMaxSoupWalkNodes + 1);
    ACSChunkRef kept;
    kept.SetNamedTagInt("kept", 3);
    const ACSChunk* before = kept.Get();
    EXPECT_FALSE(kept.CopyFrom(large));
    EXPECT_EQ(kept.Get(), before);
    EXPECT_EQ(kept.CountTags(), 1);

    MemoryStream binary;
    TDBBinaryFile::WriteSoup(binary.Stream(), large);
    EXPECT_NE(binary.Stream().GetError(), 0);
    EXPECT_TRUE(Contents(binary.Stream()).empty());

    MemoryStream text;
    ACSText::Write(large, text.Stream());
    EXPECT_NE(text.Stream().GetError(), 0);
    EXPECT_TRUE(Contents(text.Stream()).empty());

    large.Log();
    EXPECT_NE(Logged().find("(a soup too large to show)"), std::string::npos) << Logged();
}

TEST(SoupHolds, FindsANodeAtAnyDepthOrThroughASharedSubSoup) {
    ACSChunkRef leaf;
    leaf.SetNamedTagInt("x", 1);
    ACSChunkRef middle;
    middle.SetNamedSoup("leaf", leaf);
    ACSChunkRef top;
    top.SetNamedSoup("m1", middle);
    top.SetNamedSoup("m2", middle);
    ACSChunkRef other;
    other.SetNamedTagInt("y", 2);

    EXPECT_TRUE(ACSChunk::Holds(top, top.Get()));
    EXPECT_TRUE(ACSChunk::Holds(top, middle.Get()));
    EXPECT_TRUE(ACSChunk::Holds(top, leaf.Get()));
    EXPECT_FALSE(ACSChunk::Holds(leaf, top.Get()));
    EXPECT_FALSE(ACSChunk::Holds(top, other.Get()));
    EXPECT_FALSE(ACSChunk::Holds(ACSChunkRef(), top.Get()));
    // A chain far past the walk bound is searched in time linear in its nodes.
    const ACSChunkRef chain = Link(40);
    EXPECT_FALSE(ACSChunk::Holds(chain, other.Get()));
    EXPECT_FALSE(ACSChunk::FitsWalkBound(chain));
}

// The search also climbs from the node through the containers recorded as holding it, so
// those records must follow every change: a second parent, a name set twice, a removal, a
// parent released. The wide soup makes the walk down the longer one, so the climb answers.
TEST(SoupHolds, ClimbsThroughTheHoldersEachChangeLeaves) {
    ACSChunkRef wide;
    for (int i = 0; i < 2000; ++i)
        wide.SetNamedTagInt(std::to_string(i).c_str(), i);
    ACSChunkRef x, a, b, root;
    x.EnsureContainer();
    root.SetNamedSoup("wide", wide);
    root.SetNamedSoup("a", a);
    a.SetNamedSoup("p", x);
    a.SetNamedSoup("q", x);
    b.SetNamedSoup("x", x);
    EXPECT_TRUE(ACSChunk::Holds(root, x.Get()));
    EXPECT_FALSE(ACSChunk::Holds(x, root.Get()));
    a.RemoveNamedTag("p");
    EXPECT_TRUE(ACSChunk::Holds(root, x.Get())) << "a still holds x under q";
    a.RemoveNamedTag("q");
    EXPECT_FALSE(ACSChunk::Holds(root, x.Get())) << "only b holds x now";
    {
        ACSChunkRef gone;
        gone.SetNamedSoup("x", x);
    }
    EXPECT_FALSE(ACSChunk::Holds(root, x.Get())) << "a released holder is forgotten";
    root.SetNamedSoup("b", b);
    EXPECT_TRUE(ACSChunk::Holds(root, x.Get()));
    EXPECT_TRUE(ACSChunk::Holds(b, x.Get()));
}

// Before a sub-soup is stored, the search asks whether it holds its new parent. Built either
// way, a list costs the same per link: upwards (each new soup takes the last) the walk up
// ends at once above the new parent, which nothing holds yet; downwards (each new soup goes
// into the last) the walk down ends at once below the new soup, which holds only its value.
// Either walk alone would go through the whole list once per link.
TEST(SoupHolds, EveryLinkOfAListBuiltEitherWayVisitsAFewNodes) {
    constexpr int kLinks = 1000;
    for (const bool upwards : {true, false}) {
        SCOPED_TRACE(upwards ? "built upwards" : "built downwards");
        ACSChunkRef top;
        top.SetNamedTagInt("v", -1);
        ACSChunkRef end = top;
        int64_t most = 0;
        for (int i = 0; i < kLinks; ++i) {
            ACSChunkRef fresh;
            fresh.SetNamedTagInt("v", i);
            ACSChunkRef& parent = upwards ? fresh : end;
            ACSChunkRef& sub = upwards ? top : fresh;
            int64_t visited = 0;
            ASSERT_FALSE(ACSChunk::Holds(sub, parent.Get(), visited)) << i;
            most = std::max(most, visited);
            parent.SetNamedSoup("next", sub);
            (upwards ? top : end) = fresh;
        }
        EXPECT_LE(most, 8);
        // Storing the first soup into the last would close a loop: the search finds it.
        EXPECT_TRUE(ACSChunk::Holds(top, end.Get()));
    }
}

// Nests `levels` containers under a root, the innermost holding the tag "x": the tag lies
// `levels` containers below the root.
ACSChunkRef ChainWithTagAtLevel(int levels) {
    ACSChunkRef root;
    root.EnsureContainer();
    ACSChunkRef at = root;
    for (int i = 0; i < levels; ++i) {
        ACSChunkRef next;
        next.EnsureContainer();
        at.SetNamedSoup("a", next);
        at = next;
    }
    at.SetNamedTagInt("x", 1);
    return root;
}

// A copy holds the whole source or is not made: a tag deeper than the nesting limit, which a
// soup built in memory can hold, fails the copy and leaves the destination as it was.
TEST(SoupCopy, IsWholeOrRefusedAtTheNestingLimit) {
    for (const int levels : {kMaxSoupDepth, kMaxSoupDepth + 1, 600}) {
        SCOPED_TRACE(levels);
        ACSChunkRef copy;
        copy.SetNamedTagInt("kept", 1);
        const bool whole = levels <= kMaxSoupDepth;
        EXPECT_EQ(copy.CopyFrom(ChainWithTagAtLevel(levels)), whole);
        if (!whole) {
            EXPECT_EQ(copy.GetNamedTagAsInt("kept", 0), 1);
            continue;
        }
        ACSChunkRef at = copy;
        for (int i = 0; i < levels; ++i)
            at = at.GetNamedSoup("a");
        EXPECT_EQ(at.GetNamedTagAsInt("x", 0), 1);
    }
}

} // namespace
