// The text soup reader: how a value's characters decide its kind, how text values are read,
// names, containers and their ends, the byte-order mark and the ANSI conversion. The
// nesting limit has tests of its own, with the binary form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/t_file.h"
#include "soup_text_test_support.h"

namespace {

using soup_text_test::Describe;
using soup_text_test::Parse;

// One reading case: the input text and the soup the reader should make of it, in Describe's form
// of name=kind:value entries joined by spaces, with braces around a container's tags, as the
// expected strings below show.
struct Case {
    std::string text;
    std::string soup; // as soup_text_test::Describe gives it
};

// Each case runs under a trace of its input text, so a failure names the text that went wrong;
// EXPECT_EQ does not stop the loop, so every case is checked in one run.
void ExpectSoups(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Describe(c.text), c.soup);
    }
}

// Digits alone give an integer. A dot, a blank or a comma between numbers gives a float list. An
// exponent, a leading plus, letters or a leading comma keep the value text, and quotes force text
// except for a quoted KUID. For "1.2.3" the number scan stops at the second dot, so only 1.2 is
// kept. A name with no value, or only blanks after it, is an empty tag, while "" is an empty
// string.
TEST(SoupTextReader, AValuesCharactersDecideItsKind) {
    ExpectSoups({
        {"v 12", "v=i:12"},
        {"v 12 \t\r\n", "v=i:12"},
        {"v -0.5", "v=f:-0.5"},
        {"v .5", "v=f:0.5"},
        {"v 1.", "v=f:1"},
        {"v 1.2.3", "v=f:1.2"},
        {"v 1 2 3", "v=f:1,2,3"},
        {"v 1,2,3", "v=f:1,2,3"},
        {"v 1, -2.5", "v=f:1,-2.5"},
        {"v 1e5", "v=s:1e5"},
        {"v +1", "v=s:+1"},
        {"v 3dmodel", "v=s:3dmodel"},
        {"v ,1", "v=s:,1"},
        {"v \"12\"", "v=s:12"},
        {"v abc", "v=s:abc"},
        {"v <kuid:1:2>", "v=k:<kuid:1:2>"},
        {"v <KUID2:1:2:3>", "v=k:<kuid2:1:2:3>"},
        {"v <null>", "v=k:<NULL>"},
        {"v \"<kuid:1:2>\"", "v=k:<kuid:1:2>"},
        {"v <kuid:1:2>,<kuid:3:4>", "v=s:<kuid:1:2>,<kuid:3:4>"},
        {"v <KUID:1:2>,<KUID:3:4>", "v=k:<kuid:1:2>"}, // only lower-case tag texts count
        {"v kuid:1:2", "v=s:kuid:1:2"},
        {"v", "v=e:"},
        {"v  \t", "v=e:"},
        {"v \"\"", "v=s:"},
    });
}

// The integer range ends at 2147483647; one more, or eleven digits, does not turn into a float but
// stays text. A list keeps only its readable numbers: "1,-,2" drops the "-" and gives the floats 1
// and 2, while a value with no readable number at all stays text.
TEST(SoupTextReader, IntegersAreSigned32BitAndNumbersTheScanCannotReadStayText) {
    ExpectSoups({
        {"v 2147483647", "v=i:2147483647"},
        {"v -2147483648", "v=i:-2147483648"},
        {"v 2147483648", "v=s:2147483648"},
        {"v 99999999999", "v=s:99999999999"},
        {"v -", "v=s:-"},
        {"v .", "v=s:."},
        {"v -,-", "v=s:-,-"},
        {"v 1,-,2", "v=f:1,2"},
    });
}

// With 36 zeros before the 7, only the first 31 characters, all zeros, are read, giving 0. "1."
// plus 29 zeros is 31 characters, so the closing 5 is the 32nd and is dropped, giving 1.
TEST(SoupTextReader, NumberTokensKeepTheirFirstCharactersOnly) {
    // 31 characters of a number count; a list keeps 255.
    ExpectSoups({
        {"v " + std::string(36, '0') + "7", "v=i:0"},
        {"v 1." + std::string(29, '0') + "5", "v=f:1"},
    });
    // 200 numbers, "1" then 199 times ",1": 399 characters, far more than a list keeps.
    std::string list = "1";
    for (int i = 0; i < 199; ++i)
        list += ",1";
    const ACSChunkRef soup = Parse("v " + list);
    // The first 255 characters are "1" plus 127 times ",1", so 128 numbers of 4 bytes each remain.
    EXPECT_EQ(soup.GetNamedTagData("v").Size(), 128u * 4);
}

// A tab on its own ends the list after its first number, yet the value still reads as a float
// list; a tab with spaces around it is skipped like a blank, and runs of commas and spaces count
// as one separator.
TEST(SoupTextReader, ANumberListSplitsAtSpacesAndCommasButNotAtTabs) {
    ExpectSoups({
        {"v 1\t2", "v=f:1"},
        {"v 1 \t 2", "v=f:1,2"},
        {"v 1,,2  3", "v=f:1,2,3"},
    });
}

// Unquoted text keeps its trailing blanks and turns the two characters backslash-n into CR LF,
// keeping other backslashes. Quoted text keeps backslash-n as it is, and each of CR, LF, CR LF or
// LF CR inside it becomes one CR LF, while CR CR and LF LF give two. An unclosed quote runs to the
// end of the data, taking in the following lines.
TEST(SoupTextReader, TextValuesRunToTheLineEndOrToTheClosingQuote) {
    ExpectSoups({
        {"v abc def  \r\nw 1", "v=s:abc def   w=i:1"},
        {"v say \"hi\"", "v=s:say \"hi\""},
        {"v a\\nb", "v=s:a\r\nb"},
        {"v a\\b\\", "v=s:a\\b\\"},
        {"v \"a\\nb\"", "v=s:a\\nb"},
        {"v \"a\r\nb\"", "v=s:a\r\nb"},
        {"v \"a\nb\"", "v=s:a\r\nb"},
        {"v \"a\rb\"", "v=s:a\r\nb"},
        {"v \"a\n\rb\"", "v=s:a\r\nb"},
        {"v \"a\r\rb\"", "v=s:a\r\n\r\nb"},
        {"v \"a\n\nb\"", "v=s:a\r\n\r\nb"},
        {"v \"a } b\"", "v=s:a } b"},
        {"v \"unclosed\r\nw 1", "v=s:unclosed\r\nw 1"},
        // The value ends at its second quote; the rest of the line is the next tag.
        {"v \"x\"y z", "v=s:x y=s:z"},
    });
}

// Names are lower-cased, a name alone on its line is an empty tag, and a brace right after a name,
// with no blank before it, is part of the name.
TEST(SoupTextReader, NamesEndAtBlanksLineEndsAndBraces) {
    ExpectSoups({
        {"MeshTable 1", "meshtable=i:1"},
        {"a\r\nb 2", "a=e: b=i:2"},
        {"a{ 1", "a{=i:1"},
        {"  \t\r\n\r\n a 1", "a=i:1"},
    });
    const std::string longName(600, 'N');
    // A 600-character name keeps its first 511 characters.
    EXPECT_EQ(Describe(longName + " 1"), std::string(511, 'n') + "=i:1");
}

// The repeated "a" does not stay in its first place: the list ends with it, after "b".
TEST(SoupTextReader, ALaterTagOfANameReplacesTheEarlierAndMovesToTheEnd) {
    EXPECT_EQ(Describe("a 1\r\nb 2\r\na 3\r\n"), "b=i:2 a=i:3");
}

// The kinds need not match: a container replaces an integer, an integer replaces a container, and
// inside a container the last "x" wins.
TEST(SoupTextReader, ALaterTagReplacesAnEarlierOneOfAnyKind) {
    ExpectSoups({
        {"a 1\r\nb 2\r\na 3\r\nb 4\r\na 5", "b=i:4 a=i:5"},
        {"c {\r\nx 1\r\n}\r\nd 2\r\nc 3", "d=i:2 c=i:3"},
        {"c 3\r\nd 2\r\nc {\r\nx 1\r\nx 2\r\n}", "d=i:2 c{x=i:2}"},
        {"e\r\nf 1\r\ne", "f=i:1 e=e:"},
    });
}

// Containers of more than 32 tags index their names (and those of thousands take the
// reader's gathered list whole): repeated names in them, and a container that a repeat
// brings back to 32 tags, read as short ones do; lookups and setters work on what was read.
TEST(SoupTextReader, RepeatedNamesInLongContainersKeepTheLastOfEach) {
    // 33 and 40 lie just above the 32 tags that switch on the name index; 1000 and 5000 reach the
    // thousands. Each text holds count tags, t0 to t(count-2) and then t0 again, so count-1 tags
    // remain; for 33, that is 32 tags.
    for (int count : {33, 40, 1000, 5000}) {
        SCOPED_TRACE(count);
        std::string text = "c\r\n{\r\n";
        for (int i = 0; i < count - 1; ++i)
            text += "t" + std::to_string(i) + " " + std::to_string(i) + "\r\n";
        text += "t0 \"again\"\r\n}\r\n";
        std::string expected;
        // t0 comes last in the expected text, so the expected list starts at t1.
        for (int i = 1; i < count - 1; ++i)
            expected += "t" + std::to_string(i) + "=i:" + std::to_string(i) + " ";
        expected += "t0=s:again";
        ACSChunkRef soup = Parse(text);
        EXPECT_EQ(Describe(soup), "c{" + expected + "}");

        ACSChunkRef body = soup.GetNamedSoup("c");
        EXPECT_EQ(body.CountTags(), count - 1);
        EXPECT_EQ(body.GetNamedTag("t0"), "again");
        EXPECT_EQ(body.GetNamedTagAsInt("t1", 0), 1);
        // Setting an existing name keeps the count but moves that tag to the end: for count 33 the
        // last index is 31, and it now holds t1.
        body.SetNamedTagInt("t1", -1);
        EXPECT_EQ(body.CountTags(), count - 1);
        EXPECT_EQ(body.GetIndexedTagName(count - 2).View(), "t1");
        EXPECT_EQ(body.GetNamedTagAsInt("t1", 0), -1);
    }
}

// A brace may come on the name's line or after blank lines. A "}" ends an unquoted value, which
// then reads as text that keeps the blank before the brace, and it closes the container. The end
// of the data closes any containers still open, and a "}" at the top level ends the reading.
TEST(SoupTextReader, ContainersOpenOnTheirLineOrALaterOneAndCloseAtABrace) {
    ExpectSoups({
        {"c\r\n{\r\n  x 1\r\n}\r\ny 2", "c{x=i:1} y=i:2"},
        {"c {\r\nx 1 }", "c{x=s:1 }"},
        {"c\r\n\r\n \t\r\n{x 1\r\n}", "c{x=i:1}"},
        {"c {}", "c{}"},
        {"c {\r\n}\r\nd 1", "c{} d=i:1"},
        {"c {\r\n d {\r\n  x 1", "c{d{x=i:1}}"}, // the end of the data closes them
        {"c { d { x 1 } y 2 } z 3", "c{d{x=s:1 } y=s:2 } z=i:3"},
        {"a 1\r\n}\r\nb 2", "a=i:1"}, // a "}" at the top level ends the reading
        {"v 12}", "v=s:12"},
    });
}

// Empty text, a byte-order mark alone, blanks alone, or a "}" before any tag all read to no soup
// at all rather than an empty container.
TEST(SoupTextReader, TextWithoutTagsGivesANullHandle) {
    for (const std::string text : {"", "\xEF\xBB\xBF", " \t\r\n\r\n", "}\r\nv 1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse(text).Get(), nullptr);
    }
}

// The lengths 7 and 20 make the strings keep their zero byte. Reading stops there even inside a
// quoted value, and the open container is closed by the end of the data.
TEST(SoupTextReader, AZeroByteEndsTheText) {
    EXPECT_EQ(Describe(std::string("a 1\0b 2", 7)), "a=i:1");
    EXPECT_EQ(Describe(std::string("c {\r\nv \"x\0y\"\r\n}\r\nd 1", 20)), "c{v=s:x}");
}

// Without the mark, each byte above 0x7F is converted from ANSI into its UTF-8 bytes, so UTF-8
// input without the mark is converted again and comes out with its bytes doubled. With the mark,
// the bytes are kept as they are.
TEST(SoupTextReader, WithoutAByteOrderMarkTextIsConvertedFromANSI) {
    ExpectSoups({
        {"v caf\xE9", "v=s:caf\xC3\xA9"},
        {"v \"\x80 \x9F\"", "v=s:\xE2\x82\xAC \xC5\xB8"},
        {"c {\r\nv \xE9\r\n}", "c{v=s:\xC3\xA9}"},
        // UTF-8 without the mark is taken for ANSI too.
        {"v caf\xC3\xA9", "v=s:caf\xC3\x83\xC2\xA9"},
        {"\xEF\xBB\xBFv caf\xC3\xA9", "v=s:caf\xC3\xA9"},
        {"\xEF\xBB\xBF"
         "c {\r\nv \xC3\xA9\r\n}",
         "c{v=s:\xC3\xA9}"},
    });
    // With the second argument true, the same unmarked UTF-8 bytes come back unchanged.
    EXPECT_EQ(Describe("v caf\xC3\xA9", true), "v=s:caf\xC3\xA9");
}

// Reading starts at offset 7, just past "skipped", so the mark's bytes are not at position 0. They
// become the start of the name, and the value's byte is converted as ANSI.
TEST(SoupTextReader, AByteOrderMarkCountsOnlyAtPosition0) {
    Kiv::DynamicBuffer memory;
    TBuffer stream(&memory, false);
    const std::string text = "skipped\xEF\xBB\xBFv \xE9";
    stream.WriteBytes(text.data(), text.size());
    stream.MoveTo(7);
    ACSChunkRef soup;
    EXPECT_TRUE(ACSText::Parse(soup, stream, false));
    EXPECT_EQ(soup_text_test::Describe(soup), "\xEF\xBB\xBFv=s:\xC3\xA9");
}

// The handle held a tag before the call; a failed read leaves it null rather than keeping the old
// soup.
TEST(SoupTextReader, AStreamThatIsNotOpenFailsAndLeavesTheHandleNull) {
    TFile closed;
    ACSChunkRef soup;
    soup.SetNamedTagInt("a", 1);
    EXPECT_FALSE(ACSText::Parse(soup, closed, false));
    EXPECT_EQ(soup.Get(), nullptr);
}

// 100000 characters, both unquoted and quoted, come back whole. The 50001-number list is still cut
// to 128 values, and reading goes on to "d" after all three.
TEST(SoupTextReader, ValuesFarLongerThanTheReadingWindowRead) {
    const std::string text(100000, 'x');
    std::string list = "1";
    for (int i = 0; i < 50000; ++i)
        list += ",2";
    const ACSChunkRef soup = Parse("a " + text + "\r\nb " + list + "\r\nc \"" + text + "\"\r\nd 3");
    EXPECT_EQ(soup.GetNamedTag("a").View(), text);
    EXPECT_EQ(soup.GetNamedTagData("b").Size(), 128u * 4);
    EXPECT_EQ(soup.GetNamedTag("c").View(), text);
    EXPECT_EQ(soup.GetNamedTagAsInt("d", 0), 3);
}

// "a 1\r\n" is 5 bytes, so the "}" that ended the reading is left unread for the caller.
TEST(SoupTextReader, TheStreamIsLeftAtTheBraceThatEndedTheReading) {
    Kiv::DynamicBuffer memory;
    TBuffer stream(&memory, false);
    const std::string text = "a 1\r\n}\r\nrest";
    stream.WriteBytes(text.data(), text.size());
    stream.Rewind();
    ACSChunkRef soup;
    ACSText::Parse(soup, stream, false);
    EXPECT_EQ(stream.Tell(), 5);
}

} // namespace
