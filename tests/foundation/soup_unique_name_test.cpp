// The name a soup gives a tag added under a unique name in a soup too long to be scanned:
// the first of "0", "1", "2", ... that no tag of a type other than 0 holds first, after
// every kind of change, and the same in a copy and in the soup read back from either form.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "soup_binary_test_support.h"
#include "soup_test_support.h"
#include "soup_text_test_support.h"

namespace {

using soup_binary_test::ThroughBinary;
using soup_test::Ints;
using soup_test::Leaf;

TEST(SoupUniqueName, ALongSoupGivesTheFirstFreeNumberAfterEveryChange) {
    ACSChunkRef soup;
    for (int i = 0; i < 100; ++i)
        soup.SetNamedTagInt(std::to_string(i).c_str(), i);
    ACSChunkRef added;
    const struct {
        const char* change;
        std::function<void()> make;
        const char* expected;
    } steps[] = {
        {"numbers 0 to 99", [] {}, "100"},
        {"a unique soup added", [&] { soup.SetNamedSoup(soup.GetUniqueTagName(), added); }, "101"},
        {"37 removed", [&] { soup.RemoveNamedTag("37"); }, "37"},
        {"5 removed too", [&] { soup.RemoveNamedTag("5"); }, "5"},
        {"5 set again", [&] { soup.SetNamedTagInt("5", 5); }, "37"},
        {"37 set again", [&] { soup.SetNamedTagInt("37", 37); }, "101"},
        {"names that spell no number as written",
         [&] {
             for (const char* name : {"0101", "+101", "-1", "101 ", "1e2", "4294967397"})
                 soup.SetNamedTagInt(name, 1);
         },
         "101"},
        {"12 made a type-0 tag", [&] { soup.SetNamedTagEmpty("12"); }, "12"},
        {"a second 12 behind the type-0 one",
         [&] { soup->AddChild("12", Leaf(ACSTagType::IntArray, Ints({12}))); }, "12"},
        {"the type-0 12 removed: the second 12 comes first", [&] { soup.RemoveNamedTag("12"); },
         "101"},
        {"101 set", [&] { soup.SetNamedTagInt("101", 1); }, "102"},
        {"3 and a type-0 tag swap their values",
         [&] {
             soup.SetNamedTagEmpty("void");
             soup->SwapChildren(soup->GetNamedChunkConst("3"), soup->GetNamedChunkConst("void"));
         },
         "3"},
        {"sorted", [&] { soup->SortChildren(); }, "3"},
        {"the first tag, 0, removed by its node",
         [&] { soup.RemoveTag(soup->GetNamedChunkConst("0")); }, "0"},
    };
    for (const auto& step : steps) {
        step.make();
        EXPECT_EQ(soup.GetUniqueTagName().View(), step.expected) << step.change;
    }
    ACSChunkRef copy;
    ASSERT_TRUE(copy.CopyFrom(soup));
    EXPECT_EQ(copy.GetUniqueTagName().View(), "0") << "the copy";
    EXPECT_EQ(soup_text_test::Parse(soup_text_test::Write(soup)).GetUniqueTagName().View(), "0")
        << "the text form";
    EXPECT_EQ(ThroughBinary(soup).GetUniqueTagName().View(), "0") << "the binary form";
    soup.SetNamedTagInt("0", 0);
    EXPECT_EQ(soup.GetUniqueTagName().View(), "3");
}

} // namespace
