// The text soup format written and read back: what survives, what the format loses by
// design, soup files with the "txt" extension, and a reader that survives every prefix of
// a valid file and thousands of seeded random damages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "soup_test_support.h"
#include "soup_text_test_support.h"
#include "support/temp_folder.h"

namespace {

using soup_test::Leaf;
using soup_text_test::Describe;
using soup_text_test::Parse;
using soup_text_test::Write;

// Writing and then reading shows what the text form keeps of a soup.
ACSChunkRef ReadBack(const ACSChunkRef& soup) {
    return Parse(Write(soup));
}

// Values lose what the text form cannot hold. Two integers read back as floats, because a list is
// read as floats. Only the first of several KUIDs is written. Double quotes become single quotes.
// An empty string, a blob and an empty tag all come back as an empty tag.
TEST(SoupTextRoundTrip, ValuesComeBackAsTheFormatAllows) {
    struct Case {
        const char* what;
        ACSTagType type;
        ACSRawDataRef value;
        std::string back; // as soup_text_test::Describe gives it
    };
    const std::vector<Case> cases = {
        {"one integer", ACSTagType::IntArray, soup_test::Ints({-7}), "v=i:-7"},
        {"integers become floats", ACSTagType::IntArray, soup_test::Ints({1, 2}), "v=f:1,2"},
        {"float", ACSTagType::FloatArray, soup_test::Floats({-0.25f}), "v=f:-0.25"},
        {"floats", ACSTagType::FloatArray, soup_test::Floats({1.5f, 2}), "v=f:1.5,2"},
        {"KUID", ACSTagType::KUIDArray, soup_test::Kuids({KUID(1, 2, 3)}), "v=k:<kuid2:1:2:3>"},
        {"KUIDs become one", ACSTagType::KUIDArray,
         soup_test::Kuids({KUID(1, 2, 0), KUID(3, 4, 0)}), "v=k:<kuid:1:2>"},
        {"text", ACSTagType::String, soup_test::Text("two words"), "v=s:two words"},
        {"digits as text", ACSTagType::String, soup_test::Text("12"), "v=s:12"},
        {"lines", ACSTagType::String, soup_test::Text("a\r\nb"), "v=s:a\r\nb"},
        {"double quotes", ACSTagType::String, soup_test::Text("say \"hi\""), "v=s:say 'hi'"},
        {"empty text", ACSTagType::String, ACSRawDataRef(), "v=e:"},
        {"blob", ACSTagType::Blob, soup_test::Text("raw"), "v=e:"},
        {"empty tag", ACSTagType::Null, ACSRawDataRef(), "v=e:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ACSChunkRef soup = soup_test::NewContainer();
        soup->AddChild("v", Leaf(c.type, c.value));
        EXPECT_EQ(Describe(ReadBack(soup)), c.back);
    }
}

// 1/3 is written with six significant digits, so 0.333333f comes back.
TEST(SoupTextRoundTrip, FloatsKeepSixSignificantDigits) {
    ACSChunkRef soup;
    soup.SetNamedTagFloat("v", 1.0f / 3);
    EXPECT_EQ(ReadBack(soup).GetNamedTagAsFloat("v", 0), 0.333333f);
    // The exponent form of "%g" is no number to the reader.
    soup.SetNamedTagFloat("v", 1e6f);
    // "1e+06" has a plus sign and an exponent, so the reader takes it for text.
    EXPECT_EQ(Describe(ReadBack(soup)), "v=s:1e+06");
}

// "Mesh Table" is written as mesh_table. Both "a" tags are written, and on reading the later one
// replaces the first and moves to the end, after "b".
TEST(SoupTextRoundTrip, NamesComeBackNormalisedAndRepeatedNamesCollapse) {
    ACSChunkRef soup = soup_test::NewContainer();
    const auto one = [](int32_t value) {
        return Leaf(ACSTagType::IntArray, soup_test::Ints({value}));
    };
    soup->AddChild("Mesh Table", one(1));
    soup->AddChild("a", one(2));
    soup->AddChild("b", one(3));
    soup->AddChild("a", one(4));
    EXPECT_EQ(Describe(ReadBack(soup)), "mesh_table=i:1 b=i:3 a=i:4");
}

// A name that begins with "{" after a tag with an empty value would read back as that tag's
// body: its first byte is written as "_".
TEST(SoupTextRoundTrip, ANameOpeningWithABraceStaysATag) {
    ACSChunkRef soup = soup_test::NewContainer();
    soup->AddChild("empty", Leaf(ACSTagType::Null, ACSRawDataRef()));
    soup->AddChild("{g", Leaf(ACSTagType::String, soup_test::Text("g { g")));
    soup->AddChild("last", Leaf(ACSTagType::IntArray, soup_test::Ints({1})));
    // The quoted value keeps its braces as text, and "last" shows that reading goes on normally
    // after the renamed tag.
    EXPECT_EQ(Describe(ReadBack(soup)), "empty=e: _g=s:g { g last=i:1");
}

// The input has a byte-order mark, nested containers, an empty container, a float list and a
// quoted value over two lines.
TEST(SoupTextRoundTrip, NestedSoupsSurvive) {
    const std::string text = "\xEF\xBB\xBF\r\n"
                             "kuid <kuid:1:2>\r\n"
                             "mesh-table\r\n"
                             "{\r\n"
                             "  default\r\n"
                             "  {\r\n"
                             "    mesh \"body.im\"\r\n"
                             "    offset 0,1.5,-2\r\n"
                             "  }\r\n"
                             "  empty\r\n"
                             "  {\r\n"
                             "  }\r\n"
                             "}\r\n"
                             "description \"caf\xC3\xA9\r\nsecond line\"\r\n";
    const ACSChunkRef soup = Parse(text);
    const std::string described = "kuid=k:<kuid:1:2> mesh-table{default{mesh=s:body.im "
                                  "offset=f:0,1.5,-2} empty{}} description=s:caf\xC3\xA9\r\n"
                                  "second line";
    EXPECT_EQ(Describe(soup), described);
    const std::string written = Write(soup);
    // Reading what the writer wrote gives the same soup as the hand-made text did.
    EXPECT_EQ(Describe(written), described);
    // A second write of what was read gives the same bytes, so the written form is stable after
    // one round.
    EXPECT_EQ(Write(Parse(written)), written);
}

// The extension is upper case; saving and loading through the file calls still gives back the tag.
TEST(SoupTextRoundTrip, SoupFilesWithTheTxtExtensionUseTheTextForm) {
    const test_support::TempFolder temp("soup_text");
    ASSERT_TRUE(temp.Ok());
    const std::filesystem::path folder = temp.Path();
    ACSChunkRef soup;
    soup.SetNamedTagInt("a", 5);
    // folder.c_str() is the temporary folder's path; the file name is passed separately.
    ASSERT_TRUE(soup.SaveToFile(folder.c_str(), "config.TXT", nullptr));

    ACSChunkRef loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder.c_str(), "config.TXT", nullptr, false));
    EXPECT_EQ(Describe(loaded), "a=i:5");
}

// A file that uses every part of the format, to damage.
std::string SampleFile() {
    ACSChunkRef soup;
    soup.SetNamedTagInt("count", -12);
    soup.SetNamedTagFloat("scale", 0.5f);
    soup.SetNamedTagKUID("kuid", KUID(1, 2, 3));
    soup.SetNamedTagString("name", "Quoted \"text\"\r\nover lines");
    const float floats[] = {1, -2.5f, 3};
    soup.SetNamedTagFloatArray("offset", floats);
    soup.SetNamedTagEmpty("empty");
    ACSChunkRef inner;
    inner.SetNamedTagString("path", "a\\b}c{d");
    ACSChunkRef middle;
    middle.SetNamedSoup("inner", inner);
    middle.SetNamedTagString("ansi", "caf\xE9");
    soup.SetNamedSoup("middle", middle);
    // The writer never produces this tail: an unquoted list of two numbers and a quote left open
    // to the end of the data, so both are damaged too.
    return Write(soup) + "tail 1 2\r\nlast \"unclosed\r\n";
}

// Reading must end, and what it read must settle into text that reads back as written.
// Two rounds may change it first: names that normalise alike collapse on the second
// reading, and a float -0 written as "-0" comes back as the integer 0.
void ExpectReadable(const std::string& text) {
    const std::string once = Write(Parse(text));
    const std::string twice = Write(Parse(once));
    // From the second round on, the text must not change: writing what was read from it gives it
    // back.
    EXPECT_EQ(Write(Parse(twice)), twice);
}

// Lengths run from 0 to the full size inclusive, so both the empty text and the whole file are
// read.
TEST(SoupTextHostileInput, EveryPrefixOfAValidFileReads) {
    const std::string file = SampleFile();
    for (size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        ExpectReadable(file.substr(0, length));
    }
}

TEST(SoupTextHostileInput, RandomlyDamagedFilesRead) {
    const std::string file = SampleFile();
    // These are the bytes the reader treats specially: braces, the quote, line ends, backslash,
    // blank, the zero byte that ends the text, minus and dot.
    static constexpr char kTroublesome[] = {'{', '}', '"', '\r', '\n', '\\', ' ', '\0', '-', '.'};
    // The fixed seed makes every round the same on each run, so a failing round can be found again
    // from its trace.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = file;
        // Each round applies 1 to 8 damages.
        const int damages = 1 + static_cast<int>(random() % 8);
        // Erasing can empty the string, and the loop stops then, since a modulo of size 0 would
        // divide by zero.
        for (int i = 0; i < damages && !damaged.empty(); ++i) {
            const size_t at = random() % damaged.size();
            // One of four damages: flip one bit of a byte, replace a byte with a troublesome one,
            // insert one, or erase 1 to 16 bytes.
            switch (random() % 4) {
            case 0:
                damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
                break;
            case 1:
                damaged[at] = kTroublesome[random() % sizeof kTroublesome];
                break;
            case 2:
                damaged.insert(at, 1, kTroublesome[random() % sizeof kTroublesome]);
                break;
            default:
                damaged.erase(at, 1 + random() % 16);
                break;
            }
        }
        SCOPED_TRACE(round);
        ExpectReadable(damaged);
    }
}

} // namespace
