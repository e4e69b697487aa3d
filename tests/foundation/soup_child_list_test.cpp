// The in-memory container's child list against a plain model of its rules (insertion order,
// the first child of a name, removal of the first entry holding a node, swaps of the last
// holders, the sort, the first number "0", "1", ... no child of a type other than 0 holds),
// through long runs of random edits on lists small enough to be scanned and large enough to
// be indexed and to hold holes; the order that reads by index see after removals, by hand;
// and readers on several threads of a list with holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "soup_test_support.h"

namespace {

using soup_test::Ints;
using soup_test::Leaf;
using soup_test::NewContainer;

struct ModelEntry {
    Kiv::PString name;
    ACSChunkRef chunk;
};

// What the container's children must be: the plain rules, on a vector.
class Model {
  public:
    void Add(const Kiv::PString& name, const ACSChunkRef& chunk) {
        entries_.push_back({name, chunk});
    }
    void Remove(const ACSChunkRef& chunk) {
        const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const ModelEntry& e) {
            return e.chunk.IsSameNode(chunk);
        });
        if (at != entries_.end()) entries_.erase(at);
    }
    ACSChunkRef Find(const Kiv::PString& name) const {
        for (const ModelEntry& entry : entries_)
            if (entry.name == name) return entry.chunk;
        return ACSChunk::NullChunk();
    }
    void Swap(const ACSChunkRef& a, const ACSChunkRef& b) {
        ModelEntry* holdsA = nullptr;
        ModelEntry* holdsB = nullptr;
        for (ModelEntry& entry : entries_) {
            if (entry.chunk.IsSameNode(a))
                holdsA = &entry;
            else if (entry.chunk.IsSameNode(b))
                holdsB = &entry;
        }
        if (holdsA && holdsB) std::swap(holdsA->chunk, holdsB->chunk);
    }
    void Sort() {
        std::stable_sort(
            entries_.begin(), entries_.end(),
            [](const ModelEntry& a, const ModelEntry& b) { return a.name.View() < b.name.View(); });
    }
    // The first n whose name "%d" is not the name of a first child of a type other than 0.
    int32_t FirstUnusedNumber() const {
        int32_t n = 0;
        while (!ACSChunk::IsNullNode(Find(Kiv::PString(std::to_string(n).c_str())).Get()))
            ++n;
        return n;
    }
    const std::vector<ModelEntry>& Entries() const { return entries_; }

  private:
    std::vector<ModelEntry> entries_;
};

// The container lists exactly the model's children, and finds the first of every name.
void ExpectSame(const ACSChunkRef& container, const Model& model,
                const std::vector<Kiv::PString>& names) {
    ASSERT_EQ(container->CountChildren(), static_cast<int32_t>(model.Entries().size()));
    for (size_t i = 0; i < model.Entries().size(); ++i) {
        Kiv::PString name;
        ACSChunkRef chunk;
        ASSERT_TRUE(container->GetIndexedChild(static_cast<int32_t>(i), name, chunk));
        ASSERT_EQ(name, model.Entries()[i].name) << i;
        ASSERT_TRUE(chunk.IsSameNode(model.Entries()[i].chunk)) << i;
    }
    for (const Kiv::PString& name : names)
        ASSERT_TRUE(container->GetNamedChunkConst(name).IsSameNode(model.Find(name)))
            << name.View();
    ASSERT_EQ(container->FirstUnusedNumber(), model.FirstUnusedNumber());
}

TEST(SoupChildList, RandomEditsKeepTheRulesOfSmallAndLargeLists) {
    struct Case {
        int names; // distinct names in use; few names make many repeats
        int nodes; // distinct nodes in use; few nodes make shared children
        int steps;
    } cases[] = {{3, 6, 400}, {6, 40, 2000}, {40, 12, 3000}, {300, 1000, 6000}};
    std::mt19937 random(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        std::vector<Kiv::PString> names;
        for (int i = 0; i < c.names; ++i) {
            names.push_back(Kiv::PString::Setf("n%d", i));
            names.push_back(Kiv::PString::Setf("%d", i)); // numbers, used and freed by turns
        }
        names.push_back(Kiv::PString());     // children may be unnamed
        names.push_back(Kiv::PString("01")); // spells no number as "%d" writes it
        std::vector<ACSChunkRef> nodes;
        for (int i = 0; i < c.nodes; ++i) // every fifth of type 0, which leaves its name unused
            nodes.push_back(i % 5 == 4 ? Leaf(ACSTagType::Null, ACSRawDataRef())
                                       : Leaf(ACSTagType::IntArray, Ints({i})));
        const ACSChunkRef container = NewContainer();
        Model model;
        auto pick = [&](const auto& from) { return from[random() % from.size()]; };
        for (int step = 0; step < c.steps; ++step) {
            const unsigned what = random() % 100;
            if (what < 45) {
                const Kiv::PString name = pick(names);
                const ACSChunkRef node = pick(nodes);
                container->AddChild(name, node);
                model.Add(name, node);
            } else if (what < 70) {
                const ACSChunkRef node = pick(nodes);
                container->RemoveChild(node);
                model.Remove(node);
            } else if (what < 90) {
                // A setter's way: remove the first of a name, append a new node under it.
                const Kiv::PString name = pick(names);
                const ACSChunkRef first = container->GetNamedChunkConst(name);
                ASSERT_TRUE(first.IsSameNode(model.Find(name)));
                container->RemoveChild(first);
                model.Remove(first);
                const ACSChunkRef node = pick(nodes);
                container->AddChild(name, node);
                model.Add(name, node);
            } else if (what < 98) {
                const ACSChunkRef a = pick(nodes);
                const ACSChunkRef b = pick(nodes);
                container->SwapChildren(a, b);
                model.Swap(a, b);
            } else {
                container->SortChildren();
                model.Sort();
            }
            if (step % 7 == 0 || step + 1 == c.steps) ExpectSame(container, model, names);
        }
        // Emptied through the node interface, as a deep copy empties its destination.
        while (!model.Entries().empty()) {
            const ACSChunkRef last = model.Entries().back().chunk;
            container->RemoveChild(last);
            model.Remove(last);
        }
        ExpectSame(container, model, names);
    }
}

// Readers on several threads of a list with holes, reading by name and by index.
TEST(SoupChildList, ReadersOnSeveralThreadsSeeTheSameChildren) {
    for (int round = 0; round < 20; ++round) {
        ACSChunkRef soup;
        for (int i = 0; i < 200; ++i)
            soup.SetNamedTagInt(Kiv::PString::Setf("t%d", i), i);
        for (int i = 0; i < 200; i += 3)
            soup.SetNamedTagInt(Kiv::PString::Setf("t%d", i), -i); // leaves holes
        std::vector<std::thread> readers;
        std::vector<int> failures(4, 0);
        for (int r = 0; r < 4; ++r) {
            readers.emplace_back([&soup, &failures, r] {
                for (int i = 199; i >= 0; --i) {
                    const int32_t expected = i % 3 == 0 ? -i : i;
                    const Kiv::PString name = Kiv::PString::Setf("t%d", i);
                    if (soup.GetNamedTagAsInt(name, 1000) != expected) ++failures[r];
                    if (r % 2 == 0 && soup.GetIndexedTagName(i).IsEmpty()) ++failures[r];
                }
            });
        }
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(failures, std::vector<int>(4, 0));
        EXPECT_EQ(soup.GetIndexedTagName(199).View(), "t198");
        EXPECT_EQ(soup.GetIndexedTagName(133).View(), "t0");
    }
}

// Tags "t<from>" to "t<to>", counting up or down.
struct TagRun {
    int from;
    int to;
};

template <class Visit> void ForEachTag(const std::vector<TagRun>& runs, Visit visit) {
    for (const TagRun& run : runs) {
        const int step = run.from <= run.to ? 1 : -1;
        for (int n = run.from;; n += step) {
            visit(Kiv::PString::Setf("t%d", n));
            if (n == run.to) break;
        }
    }
}

std::vector<std::string> IndexedNames(const ACSChunkRef& soup) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < soup.CountTags(); ++i)
        names.emplace_back(soup.GetIndexedTagName(i).View());
    return names;
}

// Tags t0, t1, ... are added, some removed (each removal followed by reads by index, as a
// script reads), then more added: reads by index see the tags left in the order they came.
TEST(SoupChildList, ReadsByIndexAfterRemovalsSeeTheTagsLeftInOrder) {
    const struct {
        const char* what;
        int tags;
        std::vector<TagRun> removed;
        std::vector<TagRun> added;
        std::vector<TagRun> expected;
    } cases[] = {
        // clang-format off
        {"a short list", 10, {{3, 3}, {0, 0}, {9, 9}}, {}, {{1, 2}, {4, 8}}},
        {"the first of a long list, again and again", 40, {{0, 4}}, {}, {{5, 39}}},
        {"holes in the middle", 40, {{20, 20}, {10, 11}, {30, 30}}, {},
         {{0, 9}, {12, 19}, {21, 29}, {31, 39}}},
        {"the last, with the holes before it", 40, {{37, 39}}, {{40, 41}}, {{0, 36}, {40, 41}}},
        {"holes, then the last", 40, {{5, 6}, {39, 39}, {8, 8}}, {{40, 40}},
         {{0, 4}, {7, 7}, {9, 38}, {40, 40}}},
        {"appends after holes", 40, {{5, 6}}, {{40, 42}}, {{0, 4}, {7, 42}}},
        {"more holes than tags, closed up", 200, {{0, 149}}, {{200, 200}}, {{150, 200}}},
        {"every tag from the front", 40, {{0, 39}}, {{50, 51}}, {{50, 51}}},
        {"every tag from the back", 40, {{39, 0}}, {{50, 50}}, {{50, 50}}},
        {"every other tag", 40, {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 37}},
         {{40, 40}}, {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}, {38, 40}}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ACSChunkRef soup;
        for (int n = 0; n < c.tags; ++n)
            soup.SetNamedTagInt(Kiv::PString::Setf("t%d", n), n);
        ForEachTag(c.removed, [&soup](const Kiv::PString& name) {
            soup.RemoveNamedTag(name);
            const int32_t count = soup.CountTags();
            if (count == 0) return;
            soup.GetIndexedTagName(count / 2);
            soup.GetIndexedTagName(count - 1);
        });
        ForEachTag(c.added, [&soup](const Kiv::PString& name) { soup.SetNamedTagInt(name, -1); });
        std::vector<std::string> expected;
        ForEachTag(c.expected,
                   [&expected](const Kiv::PString& name) { expected.emplace_back(name.View()); });
        EXPECT_EQ(IndexedNames(soup), expected);
        Kiv::PString name;
        ACSChunkRef chunk;
        const int32_t count = soup.CountTags();
        EXPECT_FALSE(soup->GetIndexedChild(count, name, chunk));
        EXPECT_FALSE(soup->GetIndexedChild(-1, name, chunk));
        // Lookups by name still find every tag left.
        for (const std::string& left : expected)
            EXPECT_NE(soup.GetNamedTagAsInt(Kiv::PString(left.c_str()), -2), -2) << left;
    }
}

// A script's loop: add a tag each round, remove an older one every third round, read one by
// index every round. Each read sees what a list without holes would hold at that index.
TEST(SoupChildList, AddRemoveAndReadByIndexRoundsKeepTheOrder) {
    ACSChunkRef soup;
    std::vector<std::string> model;
    for (int round = 0; round < 3000; ++round) {
        const Kiv::PString name = Kiv::PString::Setf("t%d", round);
        soup.SetNamedTagInt(name, round);
        model.emplace_back(name.View());
        if (round % 3 == 2) {
            const Kiv::PString older = Kiv::PString::Setf("t%d", round / 2);
            soup.RemoveNamedTag(older);
            model.erase(std::find(model.begin(), model.end(), std::string(older.View())));
        }
        const size_t index = (static_cast<size_t>(round) * 7919) % model.size();
        ASSERT_EQ(soup.GetIndexedTagName(static_cast<int32_t>(index)).View(), model[index])
            << round;
    }
    EXPECT_EQ(IndexedNames(soup), model);
}

} // namespace
