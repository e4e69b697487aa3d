// The HTMLBuffer and StringTable natives: escaping and growth of the buffer, and the
// string table's look-up with its one-pass parameter expansion.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "foundation/text/interface_text.h"

#include "native_script_support.h"
#include "script_natives/gso_string_table.h"
#include "script_natives/html_buffer.h"
#include "script_natives/native_spec_access.h"
#include "script_natives/string_table_text.h"

namespace {

using nativetest::Int;

// Each "$" followed by a digit is replaced by that one-digit parameter, so "$10" becomes "one"
// plus a literal "0". Inserted text is never scanned again, which the "$0" and "$9$9" cases check
// because parameters 0 and 9 themselves hold "$" sequences.
TEST(StringTableTextTest, ExpandsParametersInOnePass) {
    StringTableParameters parameters;
    parameters[0] = Kiv::PString("$1");
    parameters[1] = Kiv::PString("one");
    parameters[9] = Kiv::PString("$$");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"$0", "$1"},     // an inserted parameter is not expanded again
        {"a$$b", "a$b"},  // "$$" keeps one "$"
        {"$$1", "$1"},    // ... and the search goes on after it
        {"end$", "end$"}, // a last "$" stays
        {"$10", "one0"},  // there is no parameter 10
        {"$x$2.", "$x."}, // another character keeps the "$"; an unset parameter is empty
        {"$9$9", "$$$$"}, // inserted text is skipped
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandStringTableText(c.text, parameters), c.expanded) << c.text;
}

// Each growth sets the capacity to the appended length plus twice the old capacity. From 0, five
// bytes give 5 + 0 = 5. Adding 3 to 5 bytes needs 8, so 3 + 2 * 5 = 13. The next 5 bytes fill
// exactly 13. One more byte needs 14, so 1 + 2 * 13 = 27.
TEST(HTMLBufferTest, GrowsToTheAppendPlusTwiceTheOldSize) {
    HTMLBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0u);
    buffer.Append("abcde", 5);
    EXPECT_EQ(buffer.Capacity(), 5u);
    buffer.Append("fgh", 3);
    EXPECT_EQ(buffer.Capacity(), 13u);
    buffer.Append("ijklm", 5);
    EXPECT_EQ(buffer.Capacity(), 13u) << "it fits exactly";
    buffer.Append("n", 1);
    EXPECT_EQ(buffer.Capacity(), 27u);
    // A null source and a zero length both leave the text unchanged, as the check below shows.
    buffer.Append(nullptr, 4);
    buffer.Append("x", 0);
    EXPECT_EQ(buffer.GetText().View(), "abcdefghijklmn");
    // Clear gives the storage back, so the capacity returns to 0 rather than staying at 27.
    buffer.Clear();
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_TRUE(buffer.GetText().IsEmpty());
}

// Length counts all five appended bytes, the NUL among them, while GetText stops at the NUL and
// gives only "ab".
TEST(HTMLBufferTest, TextEndsAtTheFirstNul) {
    HTMLBuffer buffer;
    buffer.Append("ab\0cd", 5);
    EXPECT_EQ(buffer.Length(), 5u);
    EXPECT_EQ(buffer.GetText().View(), "ab");
}

// Each Test method wraps HTMLBuffer or StringTable calls so that a test can drive the natives by
// the method's mangled name. EmptyFlags adds one decimal digit for each IsEmpty check that is
// true, so 1011 means empty at the start, after Print and after Clear, but not after Escape.
constexpr const char* kHtmlBufferScript = R"(include "htmlbuffer.gs"
include "stringtable.gs"
class Test {
  public string Escaped(string text) { HTMLBuffer b = HTMLBufferStatic.Construct(); b.Escape(text); return b.AsString(); }
  public string Printed(string text) { HTMLBuffer b = HTMLBufferStatic.Construct(); b.Print(text); b.Print(text); return b.AsString(); }
  public int EmptyFlags(string text) {
    HTMLBuffer b = HTMLBufferStatic.Construct();
    int flags = 0;
    if (b.IsEmpty()) flags = flags + 1;
    b.Print(text); if (b.IsEmpty()) flags = flags + 10;
    b.Escape(text); if (b.IsEmpty()) flags = flags + 100;
    b.Clear(); if (b.IsEmpty()) flags = flags + 1000;
    return flags;
  }
  public void Escape(string text) { HTMLBuffer b = HTMLBufferStatic.Construct(); b.Escape(text); }
  public void Print(string text) { HTMLBuffer b = HTMLBufferStatic.Construct(); b.Print(text); }
  public string Lookup(StringTable t, string key, string p0, string p1) {
    t.SetParam(0, p0); t.SetParam(1, p1);
    return t.GetString(key);
  }
  public string Cleared(StringTable t, string key) { t.SetParam(0, "x"); t.ClearParams(); return t.GetString(key); }
  public string Language(StringTable t) { return t.GetLanguage(); }
  public void SetParam(StringTable t, int index) { t.SetParam(index, "x"); }
};
)";

// Specs whose config holds a "string-table" container, with their uses counted.
class TableSpecs : public NativeSpecAccess {
  public:
    KodrinBaseSpec* GetKodrinBaseSpec(const KUID&) override { return nullptr; }
    // Uses are counted per spec pointer, so TearDown can check that each AddUse was matched by a
    // ReleaseUse.
    void AddUse(KodrinBaseSpec* spec) override { ++uses[spec]; }
    void ReleaseUse(KodrinBaseSpec* spec) override { --uses[spec]; }
    ACSChunkRef GetConfig(KodrinBaseSpec*) override { return config; }
    bool IsLocallyModified(KodrinBaseSpec*) override { return false; }

    ACSChunkRef config;
    std::map<KodrinBaseSpec*, int> uses;
};

class TextNativesTest : public nativetest::ScriptCallTest {
  protected:
    // The "greeting" entry holds every expansion case: a parameter that inserts "$", a doubled
    // "$", "$10" and a trailing "$". The "empty" entry checks that an empty text gives an empty
    // result.
    void SetUp() override {
        LoadScript(kHtmlBufferScript);
        ACSChunkRef table;
        table.SetNamedTagString(Kiv::PString("greeting"), "Hello $0, $1$$ $10 $");
        table.SetNamedTagString(Kiv::PString("empty"), "");
        specs_.config.SetNamedSoup(Kiv::PString("string-table"), table);
        SetNativeSpecs(&specs_);
    }
    // The base teardown runs before the specs are removed and the counts checked, so any use given
    // back during it is counted.
    void TearDown() override {
        ScriptCallTest::TearDown();
        SetNativeSpecs(nullptr);
        for (const auto& [spec, uses] : specs_.uses)
            EXPECT_EQ(uses, 0) << "every table gave its use back";
    }

    // A null text becomes a null pointer slot, which the natives report as a null string rather
    // than an empty one.
    GSSlot Text(const char* text) {
        return GSPointerSlot(text ? (new GSString(&context_, text))->GetReference() : nullptr);
    }
    // The address of specs_ is passed as the spec. TableSpecs never reads through it and uses it
    // only as the key of the use count.
    GSSlot Table() {
        return GSPointerSlot(
            GSOStringTable::Construct(&context_, reinterpret_cast<KodrinBaseSpec*>(&specs_))
                ->GetInstance());
    }

    TableSpecs specs_;
};

// A "\r\n" or "\n\r" pair gives one <br>, while repeated or lone line ends give one <br> each.
// Quotes pass through unescaped.
TEST_F(TextNativesTest, EscapingTurnsLineEndsAndMarkupIntoHTML) {
    const struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"a\r\nb", "a<br>b"}, {"a\n\rb", "a<br>b"},     {"a\n\nb", "a<br><br>b"},
        {"\r\r", "<br><br>"}, {"<&>", "&lt;&amp;&gt;"}, {"plain \"text\"", "plain \"text\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallString("$string@Test::Escaped(string)", {Text(c.text)}), c.html) << c.text;
    // Print appends without escaping, so the tag and line end come through twice exactly as given.
    EXPECT_EQ(CallString("$string@Test::Printed(string)", {Text("<b>\n")}), "<b>\n<b>\n");
}

// The buffer's text comes back as a string of the calling script's context, so the context
// counts it and ends it with its other objects.
TEST_F(TextNativesTest, AsStringMakesAStringOfTheCallersContext) {
    // The 1000-character result is charged to context_ and raises its memory in use by at least
    // that much. Releasing the one reference must bring the count back to where it was.
    const size_t before = context_.Memory().InUse();
    GSSlot result{};
    ASSERT_TRUE(
        Call("$string@Test::Escaped(string)", &result, {Text(std::string(1000, 'x').c_str())}));
    auto* reference = static_cast<GSSlot*>(result.p);
    EXPECT_EQ(GSContextOf(reference), &context_);
    EXPECT_GE(context_.Memory().InUse(), before + 1000);
    GSReleaseReference(reference);
    EXPECT_EQ(context_.Memory().InUse(), before);
}

TEST_F(TextNativesTest, OnlyEscapingClearsTheEmptyFlag) {
    EXPECT_EQ(CallInt("$int@Test::EmptyFlags(string)", {Text("x")}), 1011);
}

TEST_F(TextNativesTest, PrintAndEscapeRefuseMissingText) {
    ExpectStopped("$void@Test::Print(string)", "empty string at parameter 1", {Text("")});
    ExpectStopped("$void@Test::Print(string)", "null string at parameter 1", {Text(nullptr)});
    ExpectStopped("$void@Test::Escape(string)", "empty string at parameter 1", {Text("")});
    ExpectStopped("$void@Test::Escape(string)", "null string at parameter 1", {Text(nullptr)});
}

TEST_F(TextNativesTest, StringTablesExpandTheirTexts) {
    const std::string lookup = "$string@Test::Lookup(StringTable,string,string,string)";
    // The key matches "greeting" whatever its case. "$0" inserts "$1" without rescanning it, "$$"
    // becomes "$", "$10" becomes "you0", and the last "$" stays.
    EXPECT_EQ(CallString(lookup, {Table(), Text("GREETING"), Text("$1"), Text("you")}),
              "Hello $1, you$ you0 $");
    EXPECT_EQ(CallString(lookup, {Table(), Text("greeting"), Text(nullptr), Text("")}),
              "Hello , $ 0 $");
    // A missing key, an empty or null key, and an entry with empty text all give an empty string.
    EXPECT_EQ(CallString(lookup, {Table(), Text("missing"), Text("a"), Text("b")}), "");
    EXPECT_EQ(CallString(lookup, {Table(), Text(""), Text("a"), Text("b")}), "");
    EXPECT_EQ(CallString(lookup, {Table(), Text(nullptr), Text("a"), Text("b")}), "");
    EXPECT_EQ(CallString(lookup, {Table(), Text("empty"), Text("a"), Text("b")}), "");
    EXPECT_EQ(CallString("$string@Test::Cleared(StringTable,string)", {Table(), Text("greeting")}),
              "Hello , $ 0 $");
}

// An interface text of the test's own, read from "data" below a scratch working folder: an
// empty language text and one scenario string.
class InterfaceTextFolder {
  public:
    // The constructor saves the working folder, creates "data" under a scratch folder and moves
    // there, so the text file is written and read there. Invalidate makes the interface text
    // database drop what it had read before.
    InterfaceTextFolder() : previous_(std::filesystem::current_path()) {
        ACSChunkRef scenario;
        scenario.SetNamedTagString(Kiv::PString("from-scenario"), "scenario $0");
        ACSChunkRef texts;
        texts.SetNamedTagString(Kiv::PString("$main_language"), "");
        texts.SetNamedSoup(Kiv::PString("scenario_text"), scenario);
        std::filesystem::create_directories(std::filesystem::path(folder_.Path()) / "data");
        std::filesystem::current_path(folder_.Path());
        InterfaceTextDB::SetLanguage(nullptr);
        EXPECT_TRUE(texts.SaveToFile("data", InterfaceTextDB::FileName().c_str(), nullptr));
        InterfaceTextDB::Invalidate();
    }
    // The working folder is restored before invalidating again, so later tests do not read this
    // scratch text.
    ~InterfaceTextFolder() {
        std::filesystem::current_path(previous_);
        InterfaceTextDB::Invalidate();
    }

  private:
    gstest::ScratchFolder folder_;
    std::filesystem::path previous_;
};

TEST_F(TextNativesTest, MissingKeysAndTheLanguageComeFromTheInterfaceText) {
    InterfaceTextFolder texts;
    // "From-Scenario" is not in the table, so the lookup falls back to the interface text's
    // "scenario_text" container, matching regardless of case. "$0" in that entry expands to "a".
    EXPECT_EQ(CallString("$string@Test::Lookup(StringTable,string,string,string)",
                         {Table(), Text("From-Scenario"), Text("a"), Text("b")}),
              "scenario a");
    EXPECT_EQ(CallString("$string@Test::Language(StringTable)", {Table()}), "english")
        << "for an empty text";
}

// 10 and -1 lie just outside the range on each side, and the message echoes the index given.
TEST_F(TextNativesTest, ParameterIndexesOutsideZeroToNineAreRefused) {
    for (int32_t index : {10, -1}) {
        ExpectStopped("$void@Test::SetParam(StringTable,int)",
                      "StringTable.SetParam> index (" + std::to_string(index) +
                          ") out of range (0..9)",
                      {Table(), Int(index)});
    }
}

} // namespace
