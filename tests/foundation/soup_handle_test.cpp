// The soup handle: setters that replace and move tags, getters with their defaults on empty
// handles, missing tags and values of the wrong type, sub-soups, copies and the KUID walks.
#include "foundation/soup/chunk_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/soup/chunk.h"
#include "foundation/soup/converter.h"
#include "soup_test_support.h"

namespace {

using soup_test::Leaf;
using soup_test::NewContainer;

// Walks CountTags and GetIndexedTagName in index order, so a test can check both order and
// repeated names, which a lookup by name cannot show.
std::vector<std::string> Names(const ACSChunkRef& soup) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < soup.CountTags(); ++i)
        names.emplace_back(soup.GetIndexedTagName(i).View());
    return names;
}

// Trace: tags "a" and "b" are set, then "a" again. The first "a" is removed and a new "a" holding
// 3 is appended, giving the order b, a.
TEST(SoupHandle, ASetterReplacesTheFirstTagOfItsNameAndAppendsAtTheEnd) {
    ACSChunkRef soup;
    soup.SetNamedTagInt("a", 1);
    soup.SetNamedTagInt("b", 2);
    soup.SetNamedTagInt("a", 3);
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(soup.GetNamedTagAsInt("a", 0), 3);
}

// The two children named "x" hold 1 and then 2. The setter removes only the first one and appends
// a new "x" holding 5. The getter reads the first tag of the name, which is now the one holding 2.
TEST(SoupHandle, WithARepeatedNameASetterReplacesOnlyTheFirst) {
    ACSChunkRef soup;
    soup.EnsureContainer();
    soup->AddChild("x", Leaf(ACSTagType::IntArray, soup_test::Ints({1})));
    soup->AddChild("x", Leaf(ACSTagType::IntArray, soup_test::Ints({2})));
    soup.SetNamedTagInt("x", 5);
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(soup.GetNamedTagAsInt("x", 0), 2);
}

// A setter takes away the first tag of its name the way RemoveNamedTag does: the first
// entry holding that tag's node goes, even when an entry of another name comes before, and
// an entry holding the null chunk itself stays. Containers short and long (indexed) alike.
TEST(SoupHandle, ASetterRemovesWhatRemoveNamedTagWouldInContainersOfAnySize) {
    // Runs once with no filler tags and once with 40 tags ahead of the tested ones. SCOPED_TRACE
    // makes a failure report which size broke, and the expected names start as the filler names in
    // order.
    for (int filler : {0, 40}) {
        SCOPED_TRACE(filler);
        ACSChunkRef soup;
        soup.EnsureContainer();
        std::vector<std::string> expected;
        for (int i = 0; i < filler; ++i) {
            soup.SetNamedTagInt(Kiv::PString::Setf("f%d", i), i);
            expected.push_back("f" + std::to_string(i));
        }
        // The same node goes in under both "a" and "b". The first entry holding the node that "b"
        // names is therefore the one called "a".
        ACSChunkRef shared = Leaf(ACSTagType::IntArray, soup_test::Ints({7}));
        soup->AddChild("a", shared);
        soup->AddChild("b", shared);
        soup->AddChild("n", ACSChunk::NullChunk());
        soup.SetNamedTagInt("b", 5); // the entry "a" holds the node first: it goes
        soup.SetNamedTagInt("n", 6); // the null chunk stays
        // After the two sets, the list ends b (the shared node), n (the null chunk), b holding 5,
        // n holding 6. "b" still reads 7 because its first entry holds the shared node.
        for (const char* name : {"b", "n", "b", "n"})
            expected.push_back(name);
        EXPECT_EQ(Names(soup), expected);
        EXPECT_EQ(soup.GetNamedTagAsInt("b", 0), 7);
        EXPECT_TRUE(soup->GetNamedChunk("n").IsSameNode(ACSChunk::NullChunk()));

        soup.SetNamedTagInt("b", 8); // the entry holding the shared node goes
        soup.SetNamedTagInt("b", 9); // then the one holding 5
        // Trace from the list ending b(shared), n(null), b5, n6. Setting 8 removes b(shared) and
        // appends b8. Setting 9 removes b5 and appends b9. The list then ends n(null), n6, b8, b9,
        // so the first "b" reads 8. The two erases remove the entries four and then two from the
        // end.
        expected.erase(expected.end() - 4);
        expected.erase(expected.end() - 2);
        expected.push_back("b");
        expected.push_back("b");
        EXPECT_EQ(Names(soup), expected);
        EXPECT_EQ(soup.GetNamedTagAsInt("b", 0), 8);
    }
}

// The 40 tags make a long container. A string set on t5 moves it to the end, while the empty float
// array on t7 removes it and appends nothing. t39 keeps its value through both moves.
TEST(SoupHandle, InALongContainerASetTagMovesToTheEnd) {
    ACSChunkRef soup;
    for (int i = 0; i < 40; ++i)
        soup.SetNamedTagInt(Kiv::PString::Setf("t%d", i), i);
    soup.SetNamedTagString("t5", "five");
    soup.SetNamedTagFloatArray("t7", {}); // no floats: only removed
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i)
        if (i != 5 && i != 7) expected.push_back("t" + std::to_string(i));
    expected.push_back("t5");
    EXPECT_EQ(Names(soup), expected);
    EXPECT_EQ(soup.GetNamedTag("t5"), "five");
    EXPECT_EQ(soup.GetNamedTagAsInt("t39", 0), 39);
    EXPECT_FALSE(soup.HasTag("t7"));
}

TEST(SoupHandle, SettersStoreTheirValuesInTheirTypes) {
    ACSChunkRef soup;
    soup.SetNamedTagInt("int", -5);
    soup.SetNamedTagBool("bool", true);
    soup.SetNamedTagFloat("float", 2.5f);
    soup.SetNamedTagKUID("kuid", KUID(1, 2, 3));
    const float floats[] = {1.0f, 2.0f};
    soup.SetNamedTagFloatArray("floats", floats);
    soup.SetNamedTagString("text", "abc");
    soup.SetNamedTagEmpty("empty");

    // Each set tag is checked for its stored type and raw bytes. The bool lands in an IntArray
    // like the int, a lone float and a float array both land in a FloatArray, and SetNamedTagEmpty
    // gives a Null-typed tag with no bytes.
    struct Case {
        const char* name;
        ACSTagType type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"int", ACSTagType::IntArray, {0xFB, 0xFF, 0xFF, 0xFF}},
        {"bool", ACSTagType::IntArray, {1, 0, 0, 0}},
        {"float", ACSTagType::FloatArray, {0x00, 0x00, 0x20, 0x40}},
        {"kuid", ACSTagType::KUIDArray, {0x01, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00}},
        {"floats", ACSTagType::FloatArray, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}},
        {"text", ACSTagType::String, {'a', 'b', 'c', 0}},
        {"empty", ACSTagType::Null, {}},
    };
    // The type is read through the handle, while the bytes are read straight off the child node,
    // so the check does not depend on any getter's conversion.
    for (const Case& c : cases) {
        EXPECT_EQ(soup.GetNamedTagType(c.name), c.type) << c.name;
        const ACSChunkRef child = soup->GetNamedChunk(c.name);
        EXPECT_EQ(soup_test::BytesOf(ACSChunk::GetRawData(child)), c.bytes) << c.name;
    }
}

TEST(SoupHandle, AnEmptyStringIsAPresentTagWithNoBytes) {
    // An empty string and a null pointer both give a present String tag with zero data size. The
    // text getter reads "" and the data getter gives a null raw-data handle.
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        ACSChunkRef soup;
        soup.SetNamedTagString("s", text);
        EXPECT_TRUE(soup.HasTag("s"));
        EXPECT_EQ(soup.GetNamedTagType("s"), ACSTagType::String);
        EXPECT_EQ(soup->GetNamedChunk("s")->GetDataSize(), 0u);
        EXPECT_EQ(soup.GetNamedTag("s"), "");
        EXPECT_TRUE(soup.GetNamedTagData("s").IsNull());
    }
}

TEST(SoupHandle, NoFloatsOnlyRemoveTheTag) {
    // On an empty handle, the empty float array still makes the handle a container, so it is not
    // null, even though no tag is added.
    ACSChunkRef fresh;
    fresh.SetNamedTagFloatArray("f", {});
    EXPECT_FALSE(fresh.IsNull());
    EXPECT_EQ(fresh.CountTags(), 0);

    // An existing "f" is removed and nothing takes its place, leaving "g" alone.
    ACSChunkRef soup;
    soup.SetNamedTagFloat("f", 1.0f);
    soup.SetNamedTagInt("g", 1);
    soup.SetNamedTagFloatArray("f", {});
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"g"}));
}

// A leaf and the null chunk are not containers. Every setter, SetNamedSoup included, leaves the
// handle on the same node and adds no tag.
TEST(SoupHandle, SettersOnAHandleToALeafOrTheNullChunkDoNothing) {
    ACSChunkRef leaf = Leaf(ACSTagType::IntArray, soup_test::Ints({1}));
    for (ACSChunkRef handle : {leaf, ACSChunk::NullChunk()}) {
        ACSChunk* before = handle.Get();
        handle.SetNamedTagInt("a", 1);
        handle.SetNamedTagString("s", "x");
        ACSChunkRef sub;
        handle.SetNamedSoup("sub", sub);
        EXPECT_EQ(handle.Get(), before);
        EXPECT_EQ(handle.CountTags(), 0);
        EXPECT_FALSE(handle.HasTag("a"));
    }
}

// Each getter on a soup without the tag, with a type-0 tag, and with a tag of a type that
// does not convert, gives its default.
TEST(SoupHandle, GettersGiveTheirDefaultsWhenThereIsNoValue) {
    const KUID fallbackKuid(7, 8, 0);
    // handles[0] is empty, [1] is the null chunk, [2] holds a type-0 tag "t", and [3] holds a Blob
    // "t" that converts to nothing. Only [3] counts as having the tag.
    ACSChunkRef handles[4];
    handles[1] = ACSChunk::NullChunk();
    handles[2].SetNamedTagEmpty("t");
    handles[3].EnsureContainer();
    handles[3]->AddChild("t", Leaf(ACSTagType::Blob, soup_test::Text("12")));
    for (const ACSChunkRef& soup : handles) {
        EXPECT_EQ(soup.HasTag("t"), &soup == &handles[3]);
        EXPECT_EQ(soup.GetNamedTag("t"), "");
        EXPECT_EQ(soup.GetNamedTagAsInt("t", -9), -9);
        // Asking for a bool with both defaults shows the default is what comes back, not a stored
        // value.
        EXPECT_TRUE(soup.GetNamedTagAsBool("t", true));
        EXPECT_FALSE(soup.GetNamedTagAsBool("t", false));
        EXPECT_EQ(soup.GetNamedTagAsFloat("t", 0.25f), 0.25f);
        EXPECT_EQ(soup.GetNamedTagAsKUID("t", fallbackKuid), fallbackKuid);
        EXPECT_TRUE(soup.GetNamedSoup("t").IsNull());
        FloatArray floats;
        // The length is set to 3 first, so the test sees GetCameraFloats empty the array when it
        // fails.
        floats.SetLength(3);
        EXPECT_FALSE(soup.GetCameraFloats(floats));
        EXPECT_EQ(floats.Length(), 0);
    }
    EXPECT_EQ(handles[0].CountTags(), 0);
    EXPECT_EQ(handles[0].GetNamedTagType("t"), ACSTagType::Null);
    EXPECT_EQ(handles[3].GetNamedTagType("t"), ACSTagType::Blob);
    EXPECT_FALSE(handles[3].GetNamedTagData("t").IsNull());
}

// "12" and "12 " give 12, but " 12" gives the default, so only a trailing blank is accepted. The
// float 2.9 gives 2. A two-float array is more than one item, so both the int and float getters
// fall back. Int 5 reads as 5.0 and as true, and 0 reads false even with a default of true.
TEST(SoupHandle, TypedGettersTakeExactlyOneConvertedItem) {
    ACSChunkRef soup;
    soup.SetNamedTagString("text12", "12");
    soup.SetNamedTagString("blank12", " 12");
    soup.SetNamedTagString("12blank", "12 ");
    soup.SetNamedTagFloat("float", 2.9f);
    const float pair[] = {1.0f, 2.0f};
    soup.SetNamedTagFloatArray("pair", pair);
    soup.SetNamedTagString("kuidText", "<kuid:1:2>");
    soup.SetNamedTagInt("five", 5);
    soup.SetNamedTagInt("zero", 0);

    EXPECT_EQ(soup.GetNamedTagAsInt("text12", -1), 12);
    EXPECT_EQ(soup.GetNamedTagAsInt("blank12", -1), -1);
    EXPECT_EQ(soup.GetNamedTagAsInt("12blank", -1), 12);
    EXPECT_EQ(soup.GetNamedTagAsInt("float", -1), 2);
    EXPECT_EQ(soup.GetNamedTagAsInt("pair", -1), -1);
    EXPECT_EQ(soup.GetNamedTagAsFloat("pair", -1.0f), -1.0f);
    EXPECT_EQ(soup.GetNamedTagAsFloat("five", -1.0f), 5.0f);
    EXPECT_FALSE(soup.GetNamedTagAsBool("zero", true));
    EXPECT_TRUE(soup.GetNamedTagAsBool("five", false));

    // KUID text converts to a KUID but not to an int. An int tag also converts to a KUID.
    EXPECT_EQ(soup.GetNamedTagAsKUID("kuidText", KUID::Null()), KUID(1, 2, 0));
    EXPECT_EQ(soup.GetNamedTagAsKUID("five", KUID::Null()), KUID(-1, 5, 127));
    EXPECT_EQ(soup.GetNamedTagAsInt("kuidText", -1), -1);
}

// Ints, floats, strings and KUID arrays come back as text; the two-KUID array reads as its first
// KUID's text. A blob converts to nothing and gives "".
TEST(SoupHandle, GetNamedTagReadsAnyConvertibleValueAsText) {
    ACSChunkRef soup;
    soup.SetNamedTagInt("int", 42);
    soup.SetNamedTagFloat("float", 0.5f);
    soup.SetNamedTagString("text", "hello");
    soup.EnsureContainer();
    soup->AddChild("kuids",
                   Leaf(ACSTagType::KUIDArray, soup_test::Kuids({KUID(1, 2, 3), KUID(4, 5, 0)})));
    soup->AddChild("blob", Leaf(ACSTagType::Blob, soup_test::Text("raw")));
    EXPECT_EQ(soup.GetNamedTag("int"), "42");
    EXPECT_EQ(soup.GetNamedTag("float"), "0.5");
    EXPECT_EQ(soup.GetNamedTag("text"), "hello");
    EXPECT_EQ(soup.GetNamedTag("kuids"), "<kuid2:1:2:3>");
    EXPECT_EQ(soup.GetNamedTag("blob"), "");
}

// A float array gives all its floats, an int or a numeric string gives one float, and "1,2"
// converts to nothing. The last case makes the call return false with an empty array.
TEST(SoupHandle, CameraFloatsComeFromTheCameraTagInAnyNumericForm) {
    struct Case {
        std::function<void(ACSChunkRef&)> set;
        std::vector<float> floats;
    } cases[] = {
        {[](ACSChunkRef& s) {
             const float values[] = {1.0f, 2.5f, -3.0f};
             s.SetNamedTagFloatArray("camera", values);
         },
         {1.0f, 2.5f, -3.0f}},
        {[](ACSChunkRef& s) { s.SetNamedTagInt("camera", 4); }, {4.0f}},
        {[](ACSChunkRef& s) { s.SetNamedTagString("camera", "0.5"); }, {0.5f}},
        {[](ACSChunkRef& s) { s.SetNamedTagString("camera", "1,2"); }, {}},
    };
    for (const Case& c : cases) {
        ACSChunkRef soup;
        c.set(soup);
        FloatArray floats;
        EXPECT_EQ(soup.GetCameraFloats(floats), !c.floats.empty());
        EXPECT_EQ(std::vector<float>(floats.Data(), floats.Data() + floats.Length()), c.floats);
    }
}

// SetNamedSoup stores the given handle's node itself, so tags set through sub afterwards show up
// through soup by name and by index.
TEST(SoupHandle, SubSoupsAreSharedNotCopied) {
    ACSChunkRef soup;
    ACSChunkRef sub;
    soup.SetNamedSoup("sub", sub); // an empty sub handle becomes a new container
    ASSERT_FALSE(sub.IsNull());
    sub.SetNamedTagInt("x", 1);
    EXPECT_TRUE(soup.GetNamedSoup("sub").IsSameNode(sub));
    EXPECT_TRUE(soup.GetIndexedSoup(0).IsSameNode(sub));
    EXPECT_EQ(soup.GetNamedSoup("sub").GetNamedTagAsInt("x", 0), 1);

    // An int tag is not a soup, so both soup getters give null for it. With only two tags, index 2
    // and index -1 are out of range, so their names are empty.
    soup.SetNamedTagInt("leaf", 1);
    EXPECT_TRUE(soup.GetNamedSoup("leaf").IsNull());
    EXPECT_TRUE(soup.GetIndexedSoup(1).IsNull());
    EXPECT_TRUE(soup.GetIndexedSoup(2).IsNull());
    EXPECT_TRUE(soup.GetIndexedTagName(2).IsEmpty());
    EXPECT_TRUE(soup.GetIndexedTagName(-1).IsEmpty());
}

// The raw-data handle is taken before the tag is removed and the soup released. Its text still
// reads "kept", so that handle keeps the child's data alive on its own.
TEST(SoupHandle, TagDataKeepsItsChildAliveAfterTheChildGoes) {
    ACSChunkRef soup;
    soup.SetNamedTagString("s", "kept");
    ACSRawDataRef data = soup.GetNamedTagData("s");
    soup.RemoveNamedTag("s");
    soup.Release();
    EXPECT_EQ(data.Text(), "kept");
}

// Trace: a(1) and b(2) are set, then a second "a" holding 3 is added directly. RemoveNamedTag
// takes the first "a", leaving b, a with "a" reading 3. A missing name changes nothing, and
// RemoveTag removes the entry holding the given node.
TEST(SoupHandle, RemovalsTakeTheFirstTagOfANameOrTheNodeGiven) {
    ACSChunkRef soup;
    soup.SetNamedTagInt("a", 1);
    soup.SetNamedTagInt("b", 2);
    soup->AddChild("a", Leaf(ACSTagType::IntArray, soup_test::Ints({3})));
    soup.RemoveNamedTag("a");
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(soup.GetNamedTagAsInt("a", 0), 3);
    soup.RemoveNamedTag("missing");
    soup.RemoveTag(soup->GetNamedChunk("b"));
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"a"}));

    // Removing from an empty handle does not create a container.
    ACSChunkRef empty;
    empty.RemoveNamedTag("a");
    EXPECT_EQ(empty.Get(), nullptr);
}

// With "0", "1" and "2" named, "1" holds a type-0 tag, so it counts as free and is the answer.
// Once "1" holds an int, 0 to 2 are all taken and the answer is "3".
TEST(SoupHandle, AUniqueTagNameIsTheFirstFreeNumber) {
    ACSChunkRef soup;
    EXPECT_EQ(soup.GetUniqueTagName(), Kiv::PString("0"));
    soup.SetNamedTagInt("0", 1);
    soup.SetNamedTagEmpty("1"); // a type-0 tag leaves its name free
    soup.SetNamedTagInt("2", 1);
    EXPECT_EQ(soup.GetUniqueTagName(), Kiv::PString("1"));
    soup.SetNamedTagInt("1", 1);
    EXPECT_EQ(soup.GetUniqueTagName(), Kiv::PString("3"));
}

// An empty handle, the null chunk and a Null-typed leaf all count as null. FromNonNull turns each
// of them into an empty handle and passes a container through as the same node.
TEST(SoupHandle, IsNullAndFromNonNullTreatEmptyTagsAsNothing) {
    ACSChunkRef none;
    ACSChunkRef nullChunk = ACSChunk::NullChunk();
    ACSChunkRef emptyTag = Leaf(ACSTagType::Null, ACSRawDataRef());
    ACSChunkRef container = NewContainer();
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(nullChunk.IsNull());
    EXPECT_TRUE(emptyTag.IsNull());
    EXPECT_FALSE(container.IsNull());
    EXPECT_EQ(ACSChunkRef::FromNonNull(nullChunk).Get(), nullptr);
    EXPECT_EQ(ACSChunkRef::FromNonNull(emptyTag).Get(), nullptr);
    EXPECT_TRUE(ACSChunkRef::FromNonNull(container).IsSameNode(container));
}

// GetContainer on an empty handle builds the container inside that handle and returns the same
// node. On the null chunk, EnsureContainer leaves the handle on the null chunk.
TEST(SoupHandle, EnsureContainerMakesOnlyAnEmptyHandleAContainer) {
    ACSChunkRef none;
    ACSChunkRef made = none.GetContainer();
    EXPECT_TRUE(made.IsSameNode(none));
    EXPECT_EQ(none->GetType(), ACSTagType::Container);

    ACSChunkRef nullChunk = ACSChunk::NullChunk();
    nullChunk.EnsureContainer();
    EXPECT_TRUE(nullChunk.IsSameNode(ACSChunk::NullChunk()));
}

// CopyFrom drops the target's own tags ("old" goes) and builds new nodes down through the
// sub-soup. Edits to the copy and to its sub then leave the source and the original sub as they
// were.
TEST(SoupHandle, CopyFromMakesAnIndependentTree) {
    ACSChunkRef source;
    source.SetNamedTagInt("a", 1);
    ACSChunkRef sub;
    sub.SetNamedTagString("s", "text");
    source.SetNamedSoup("sub", sub);

    ACSChunkRef copy;
    copy.SetNamedTagInt("old", 1);
    copy.CopyFrom(source);
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"a", "sub"}));
    EXPECT_FALSE(copy.GetNamedSoup("sub").IsSameNode(sub));
    ACSChunkRef copiedSub = copy.GetNamedSoup("sub");
    copiedSub.SetNamedTagInt("added", 1);
    copy.RemoveNamedTag("a");
    EXPECT_EQ(Names(source), (std::vector<std::string>{"a", "sub"}));
    EXPECT_EQ(Names(sub), (std::vector<std::string>{"s"}));

    // Copying from an empty handle leaves an empty container, not a null handle. Copying a soup
    // from itself keeps its tags.
    copy.CopyFrom(ACSChunkRef());
    EXPECT_FALSE(copy.IsNull());
    EXPECT_EQ(copy.CountTags(), 0);
    copy.CopyFrom(copy); // from itself
    EXPECT_EQ(copy.CountTags(), 0);
}

// Flattens a KUIDList in its own iteration order so that it can be compared with a vector.
std::vector<KUID> Listed(const KUIDList& set) {
    std::vector<KUID> listed;
    for (const KUID& kuid : set)
        listed.push_back(kuid);
    return listed;
}

// Trace: "<kuid:1:2>" gives (1,2,0); "1:3" and "hello" are skipped. The single KUID (4,5,0) is
// taken, "again" repeats (1,2,0) and is not added twice, and the null KUID, int 7 and the two-KUID
// array are skipped. The sub's text gives (6,7,1). The (0,1,0) already in the list stays first.
TEST(SoupKuidWalk, CollectKUIDsTakesStrictTextsAndSingleKUIDsAtEveryDepth) {
    ACSChunkRef soup;
    soup.SetNamedTagString("strict", "<kuid:1:2>");
    soup.SetNamedTagString("loose", "1:3");
    soup.SetNamedTagString("word", "hello");
    soup.SetNamedTagKUID("single", KUID(4, 5, 0));
    soup.SetNamedTagKUID("again", KUID(1, 2, 0));
    soup.SetNamedTagKUID("null", KUID::Null());
    soup.SetNamedTagInt("number", 7);
    soup->AddChild("pair",
                   Leaf(ACSTagType::KUIDArray, soup_test::Kuids({KUID(8, 8, 0), KUID(9, 9, 0)})));
    ACSChunkRef sub;
    sub.SetNamedTagString("deep", "<kuid2:6:7:1>");
    soup.SetNamedSoup("sub", sub);

    KUIDList set;
    set.PushBack(KUID(0, 1, 0));
    ACSChunkRef::CollectKUIDs(soup, set);
    const std::vector<KUID> found = Listed(set);
    EXPECT_EQ(found,
              (std::vector<KUID>{KUID(0, 1, 0), KUID(1, 2, 0), KUID(4, 5, 0), KUID(6, 7, 1)}));
}

// "1:3" and int 7 convert to single KUIDs, the KUID tag is taken as is, and "hello" converts to
// nothing. The sub's (6,7,1) is missing from the result, so this walk stays at the top level.
TEST(SoupKuidWalk, CollectKUIDTagsTakesEveryValueThatConvertsToOneKUID) {
    ACSChunkRef soup;
    soup.SetNamedTagString("loose", "1:3");
    soup.SetNamedTagInt("number", 7);
    soup.SetNamedTagKUID("kuid", KUID(4, 5, 0));
    soup.SetNamedTagString("word", "hello");
    ACSChunkRef sub;
    sub.SetNamedTagKUID("deep", KUID(6, 7, 1));
    soup.SetNamedSoup("sub", sub);

    KUIDList set;
    ACSChunkRef::CollectKUIDTags(soup, set);
    const std::vector<KUID> found = Listed(set);
    EXPECT_EQ(found, (std::vector<KUID>{KUID(1, 3, 0), KUID(-1, 7, 127), KUID(4, 5, 0)}));
}

// The soup holds itself, so an unbounded walk would never end. The KUID is still collected once.
// Removing "self" afterwards breaks the loop.
TEST(SoupKuidWalk, ASoupThatHoldsItselfIsWalkedToABoundedDepth) {
    ACSChunkRef soup;
    soup.SetNamedTagKUID("k", KUID(1, 1, 0));
    soup.SetNamedSoup("self", soup);
    KUIDList set;
    ACSChunkRef::CollectKUIDs(soup, set);
    EXPECT_EQ(set.Count(), 1);
    soup.RemoveNamedTag("self");
}

// The null KUID is skipped and the numbering stays consecutive, giving "0" and "1". A list of only
// null KUIDs, or an empty list, gives an empty handle.
TEST(SoupKuidWalk, FromKUIDSetNumbersTheNonNullKUIDs) {
    KUIDList set;
    set.PushBack(KUID(1, 2, 0));
    set.PushBack(KUID::Null());
    set.PushBack(KUID(3, 4, 5));
    ACSChunkRef soup = ACSChunkRef::FromKUIDSet(set);
    EXPECT_EQ(Names(soup), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(soup.GetNamedTagAsKUID("0", KUID::Null()), KUID(1, 2, 0));
    EXPECT_EQ(soup.GetNamedTagAsKUID("1", KUID::Null()), KUID(3, 4, 5));

    KUIDList onlyNull;
    onlyNull.PushBack(KUID::Null());
    EXPECT_EQ(ACSChunkRef::FromKUIDSet(onlyNull).Get(), nullptr);
    EXPECT_EQ(ACSChunkRef::FromKUIDSet(KUIDList()).Get(), nullptr);
}

} // namespace
