// The Soup natives through script calls: reading and writing tags, sub-soups shared between
// parents (never into themselves, at any depth), locked soups refusing every change, copies
// up to the soup walk bound and the nesting limit, and chains of any depth released.
#include <gtest/gtest.h>

#include "engine_log_capture.h"
#include "native_script_support.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/gso_soup.h"

namespace {

using nativetest::Int;

constexpr const char* kSoupScript = R"(include "soup.gs"
include "constructors.gs"
class Test {
  Soup New() { return ConstructorsBase.NewSoup(); }
  public int ClearThenSet() {
    Soup s = New(); s.SetNamedTag("a", 1); s.Clear();
    int n = s.CountTags(); s.SetNamedTag("b", 2);
    return n * 10 + s.CountTags();
  }
  public int MixedCaseName() { Soup s = New(); s.SetNamedTag("MiXed", 7); return s.GetNamedTagAsInt("MIXED"); }
  public string StoredName() { Soup s = New(); s.SetNamedTag("MiXed", 7); return s.GetIndexedTagName(0); }
  public string NegativeIndexName() { Soup s = New(); s.SetNamedTag("a", 7); return s.GetIndexedTagName(-1); }
  public int MissingSubSoup() {
    Soup s = New(); Soup t = s.GetNamedSoup("none");
    int locked = 0; if (t.IsLocked()) locked = 1;
    return t.CountTags() * 10 + locked;
  }
  public void SetOnMissingSubSoup() { Soup s = New(); Soup t = s.GetNamedSoup("none"); t.SetNamedTag("x", 1); }
  public int SharedSubSoup() {
    Soup p = New(); Soup c = New(); p.SetNamedSoup("c", c); c.SetNamedTag("v", 5);
    return p.GetNamedSoup("c").GetNamedTagAsInt("v");
  }
  public int CopyFromLocked(Soup locked) {
    Soup s = New(); s.Copy(locked); s.SetNamedTag("extra", 1);
    return s.CountTags() * 10 + locked.CountTags();
  }
  public int CopyOntoItself() { Soup s = New(); s.SetNamedTag("a", 1); s.SetNamedTag("b", 2); s.Copy(s); return s.GetNamedTagAsInt("b") * 10 + s.CountTags(); }
  public int TextAsKUID() { Soup s = New(); s.SetNamedTag("n", "no kuid"); KUID k = s.GetNamedTagAsKUID("n"); if (k == null) return 1; return 0; }
  public string UniqueName() {
    Soup s = New(); s.SetNamedTag("0", 1); s.SetNamedTag("1", 1); s.AddUniqueNamedSoup(New());
    return s.GetIndexedTagName(2);
  }
  public int IndexOf(string name) { Soup s = New(); s.SetNamedTag("a", 1); s.SetNamedTag("b", 2); return s.GetIndexForNamedTag(name); }
  public float Floats() { Soup s = New(); s.SetNamedTag("f", 2.5); return s.GetNamedTagAsFloat("F") + s.GetNamedTagAsFloat("none", 10.0); }
  public int IntDefault() { Soup s = New(); s.SetNamedTag("t", "text"); return s.GetNamedTagAsInt("t", 4) + s.GetNamedTagAsInt("none"); }
  public string Text() { Soup s = New(); s.SetNamedTag("t", "text"); s.SetNamedTag("i", 12); return s.GetNamedTag("T") + s.GetNamedTag("i") + s.GetNamedTag("none"); }
  public int Removed() { Soup s = New(); s.SetNamedTag("a", 1); s.SetNamedTag("b", 2); s.RemoveNamedTag("A"); return s.CountTags() * 10 + s.GetIndexForNamedTag("b"); }
  public string KUIDRoundTrip(KUID k) {
    Soup s = New(); s.SetNamedTag("k", k);
    KUID r = s.GetNamedTagAsKUID("K");
    if (r == k) return r.GetHTMLString();
    return "another object";
  }
  public int Store(int which) {
    Soup s = New(); Soup c = New(); Soup d = New();
    s.SetNamedTag("v", 1); s.SetNamedSoup("c", c); c.SetNamedSoup("d", d);
    switch (which) {
      case 0: s.SetNamedSoup("self", s); break;
      case 1: c.SetNamedSoup("parent", s); break;
      case 2: d.SetNamedSoup("top", s); break;
      case 3: s.AddUniqueNamedSoup(s); break;
      case 4: d.AddUniqueNamedSoup(c); break;
      default: s.SetNamedSoup("again", d); d.SetNamedSoup("e", New()); break;
    }
    return s.CountTags() * 100 + c.CountTags() * 10 + d.CountTags();
  }
  Soup Doubled(int links) {
    Soup s = New(); s.SetNamedTag("x", 1);
    int i;
    for (i = 0; i < links; i++) { Soup n = New(); n.SetNamedSoup("a", s); n.SetNamedSoup("b", s); s = n; }
    return s;
  }
  public int CopyDoubled(int links) {
    Soup t = New(); t.SetNamedTag("kept", 1);
    Soup s = Doubled(links);
    t.Copy(s);
    return t.CountTags();
  }
  public void LogDoubled(int links) { Doubled(links).Log(); }
  Soup chainTop;
  Soup chainEnd;
  public int GrowChain(int levels) {
    if (chainTop == null) { chainTop = New(); chainEnd = chainTop; }
    int i;
    for (i = 0; i < levels; i++) { Soup n = New(); chainEnd.SetNamedSoup("a", n); chainEnd = n; }
    return chainTop.CountTags();
  }
  public void CloseChain(int unique) {
    if (unique == 1) chainEnd.AddUniqueNamedSoup(chainTop);
    else chainEnd.SetNamedSoup("loop", chainTop);
  }
  public void DropChain() { chainTop = null; chainEnd = null; }
  public int BuildUpwards(int links) {
    Soup s = New();
    int i;
    for (i = 0; i < links; i++) { Soup n = New(); n.SetNamedSoup("next", s); s = n; }
    return s.CountTags();
  }
  public int CopyNested(int levels) {
    Soup top = New(); Soup at = top;
    int i;
    for (i = 0; i < levels; i++) { Soup n = New(); at.SetNamedSoup("a", n); at = n; }
    at.SetNamedTag("x", 7);
    Soup t = New(); t.SetNamedTag("kept", 1);
    t.Copy(top);
    for (i = 0; i < levels; i++) t = t.GetNamedSoup("a");
    return t.GetNamedTagAsInt("x");
  }
  public void Change(Soup s, int which) {
    Soup free = New();
    KUID k;
    Soup none;
    switch (which) {
      case 0: s.SetNamedTag("", 1); break;
      case 1: s.SetNamedTag("a", "b"); break;
      case 2: s.SetNamedTag("a", k); break;
      case 3: s.SetNamedSoup("a", free); break;
      case 4: s.RemoveNamedTag("a"); break;
      case 5: s.Copy(free); break;
      case 6: s.Clear(); break;
      case 7: s.AddUniqueNamedSoup(free); break;
      case 8: free.SetNamedSoup("a", s); break;
      case 9: free.AddUniqueNamedSoup(s); break;
      case 10: free.SetNamedTag("", 1); break;
      case 11: free.Copy(none); break;
      default: break;
    }
  }
};
)";

class SoupNativesTest : public nativetest::ScriptCallTest {
  protected:
    void SetUp() override { LoadScript(kSoupScript); }

    // A locked soup of the test's context holding one tag; its count goes to the call.
    GSSlot LockedSoup() {
        ACSChunkRef soup;
        soup.SetNamedTagInt(Kiv::PString("held"), 9);
        return GSPointerSlot(GSOSoup::CreateForSoup(&context_, soup)->GetInstance());
    }
};

TEST_F(SoupNativesTest, ReadsAndWritesTags) {
    const struct {
        const char* signature;
        int32_t expected;
    } cases[] = {
        {"$int@Test::ClearThenSet()", 1},    {"$int@Test::MixedCaseName()", 7},
        {"$int@Test::MissingSubSoup()", 1},  {"$int@Test::SharedSubSoup()", 5},
        {"$int@Test::CopyOntoItself()", 22}, {"$int@Test::TextAsKUID()", 1},
        {"$int@Test::IntDefault()", 4},      {"$int@Test::Removed()", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallInt(c.signature), c.expected) << c.signature;
    EXPECT_EQ(CallString("$string@Test::StoredName()"), "mixed");
    EXPECT_EQ(CallString("$string@Test::NegativeIndexName()"), "");
    EXPECT_EQ(CallString("$string@Test::UniqueName()"), "2");
    EXPECT_EQ(CallString("$string@Test::Text()"), "text12");
    GSSlot result{};
    ASSERT_TRUE(Call("$float@Test::Floats()", &result));
    EXPECT_EQ(result.f, 12.5f);
    EXPECT_EQ(CallInt("$int@Test::IndexOf(string)",
                      {GSPointerSlot((new GSString(&context_, "B"))->GetReference())}),
              1);
    EXPECT_EQ(CallInt("$int@Test::IndexOf(string)",
                      {GSPointerSlot((new GSString(&context_, "c"))->GetReference())}),
              -1);
    EXPECT_TRUE(gstest::LogLines().empty()) << LogText();
}

TEST_F(SoupNativesTest, ACopyOfALockedSoupIsFreeAndIndependent) {
    EXPECT_EQ(CallInt("$int@Test::CopyFromLocked(Soup)", {LockedSoup()}), 21);
}

TEST_F(SoupNativesTest, AKUIDTagGivesBackTheSameKUIDObject) {
    GSOKUID* kuid = GSOKUID::Create(KUID(1, 2, 3), &context_);
    ASSERT_NE(kuid, nullptr);
    EXPECT_EQ(CallString("$string@Test::KUIDRoundTrip(KUID)", {GSPointerSlot(kuid->GetInstance())}),
              "<kuid2:1:2:3>");
}

// Every change of a locked soup is refused with its method's text, the lock tested before
// the name; a locked soup cannot become part of another; required soups must not be null.
TEST_F(SoupNativesTest, LockedSoupsAndMissingArgumentsStopTheCall) {
    const struct {
        int32_t which;
        const char* line;
    } cases[] = {
        {0, "Soup.SetNamedTag> parent soup is locked"},
        {1, "Soup.SetNamedTag> parent soup is locked"},
        {2, "Soup.SetNamedKUID> parent soup is locked"},
        {3, "Soup.SetNamedTag> parent soup is locked"},
        {4, "Soup.RemoveNamedTag> parent soup is locked"},
        {5, "Soup.Copy> parent soup is locked"},
        {6, "Soup.Clear> parent soup is locked"},
        {7, "Soup.AddUniqueNamedSoup> parent soup is locked"},
        {8, "Soup.SetNamedTag> sub-soup parameter is locked"},
        {9, "Soup.AddUniqueNamedSoup> sub-soup parameter is locked"},
        {10, "empty string at parameter 1"},
        {11, "null object at parameter 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        ExpectStopped("$void@Test::Change(Soup,int)", c.line, {LockedSoup(), Int(c.which)});
    }
    ExpectStopped("$void@Test::SetOnMissingSubSoup()", "Soup.SetNamedTag> parent soup is locked");
}

// A soup is never stored into itself or into a soup below it; a soup may still be shared
// under several parents.
TEST_F(SoupNativesTest, ASoupIsNeverStoredIntoItselfOrItsDescendant) {
    const struct {
        int32_t which;
        const char* line;
    } cases[] = {
        {0, "Soup.SetNamedTag> sub-soup parameter holds the parent soup"},
        {1, "Soup.SetNamedTag> sub-soup parameter holds the parent soup"},
        {2, "Soup.SetNamedTag> sub-soup parameter holds the parent soup"},
        {3, "Soup.AddUniqueNamedSoup> sub-soup parameter holds the parent soup"},
        {4, "Soup.AddUniqueNamedSoup> sub-soup parameter holds the parent soup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        ExpectStopped("$int@Test::Store(int)", c.line, {Int(c.which)});
    }
    EXPECT_EQ(CallInt("$int@Test::Store(int)", {Int(5)}), 311) << "d is shared by c and s";
}

// Link n of a chain of soups each holding the previous twice is walked through 3 x 2^n - 2
// nodes: 20 links stay within the bound and copy, 21 do not and leave the soup as it was.
TEST_F(SoupNativesTest, ACopyPastTheWalkBoundStopsTheCallAndKeepsTheSoup) {
    EXPECT_EQ(CallInt("$int@Test::CopyDoubled(int)", {Int(3)}), 2);
    ExpectStopped("$int@Test::CopyDoubled(int)", "Soup.Copy> source soup is too large to copy",
                  {Int(21)});
    ExpectStopped("$int@Test::CopyDoubled(int)", "Soup.Copy> source soup is too large to copy",
                  {Int(64)});
    nativetest::EngineLogCapture log;
    ASSERT_TRUE(Call("$void@Test::LogDoubled(int)", nullptr, {Int(64)})) << LogText();
    const std::string logged = log.Text();
    EXPECT_NE(logged.find("(a soup too large to show)"), std::string::npos) << logged;
}

// A million soups nested as a script nests them, each stored into the last, in runs that
// fit the script's budget: storing a soup into itself is refused by a climb through a million
// holders, and dropping the chain releases it level after level without nesting.
TEST_F(SoupNativesTest, AMillionNestedSoupsAreBuiltCheckedAndDropped) {
    for (int run = 0; run < 10; ++run)
        ASSERT_EQ(CallInt("$int@Test::GrowChain(int)", {Int(100000)}), 1) << run;
    ExpectStopped("$void@Test::CloseChain(int)",
                  "Soup.SetNamedTag> sub-soup parameter holds the parent soup", {Int(0)});
    ExpectStopped("$void@Test::CloseChain(int)",
                  "Soup.AddUniqueNamedSoup> sub-soup parameter holds the parent soup", {Int(1)});
    EXPECT_TRUE(Call("$void@Test::DropChain()")) << LogText();
}

// A list built upwards, each new soup taking the last: the test before each store ends at
// once above the new soup, which nothing holds yet, so 100,000 links take moments, not the
// time of a walk through the whole list per link.
TEST_F(SoupNativesTest, AListBuiltUpwardsCostsTheSameForEveryLink) {
    EXPECT_EQ(CallInt("$int@Test::BuildUpwards(int)", {Int(100000)}), 1);
}

// The tag lies `levels` containers down: up to the nesting limit the copy is whole, past it
// the call stops and the soup keeps what it held.
TEST_F(SoupNativesTest, ACopyOfNestedSoupsIsWholeOrRefused) {
    EXPECT_EQ(CallInt("$int@Test::CopyNested(int)", {Int(512)}), 7);
    ExpectStopped("$int@Test::CopyNested(int)", "Soup.Copy> source soup is too large to copy",
                  {Int(600)});
}

} // namespace
