// GSLibraryStrings: each text once with its index (its key copied only when it is new), and
// the string section's order (by bucket of the image's string hash, each bucket in strcmp
// order) for texts that share long prefixes, end near an 8-byte boundary or hold bytes above
// 0x7F.
#include "script_compiler/gs_library_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/utils/string_map.h"

namespace {

// The texts probe edge cases: empty, lengths 7, 8 and 9, a byte above 0x7F after eight characters,
// two case variants, and 0x7F beside 0x80. They are followed by 9000 generated texts that share
// long prefixes, come in pairs differing only in the parameter list, or are runs of up to 19 'x'
// before a number, 9013 distinct texts in all.
std::vector<std::string> Texts() {
    std::vector<std::string> texts = {"",
                                      "a",
                                      "ab",
                                      "abc",
                                      "abcdefg",
                                      "abcdefgh",
                                      "abcdefghi",
                                      "abcdefgh\xC3",
                                      "\xC3\xA9t\xC3\xA9",
                                      "Z",
                                      "z",
                                      "\x7F",
                                      "\x80"};
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("$void@Methods::F" + std::to_string(i) + "()");
        texts.push_back("$void@Methods::F" + std::to_string(i) + "(int)");
        texts.push_back(std::string(static_cast<size_t>(i % 20), 'x') + std::to_string(i));
    }
    return texts;
}

TEST(GSLibraryStrings, EachTextIsKeptOnceWithItsIndexWhateverRoomWasReserved) {
    const std::vector<std::string> texts = Texts();
    // Each text also counts its terminating zero, so this is the total TextBytes must report.
    size_t bytes = 0;
    for (const std::string& text : texts)
        bytes += text.size() + 1;
    for (const size_t reserved :
         {size_t{0}, size_t{10}, texts.size() / 2, texts.size(), 4 * texts.size()}) {
        SCOPED_TRACE(reserved);
        GSLibraryStrings strings;
        strings.Reserve(reserved);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Reserving again midway, with a third of the texts already in, must keep every entry
            // and its index.
            if (i == texts.size() / 3) strings.Reserve(reserved); // again, with texts already there
            ASSERT_TRUE(strings.Insert(texts[i].c_str(), static_cast<int32_t>(i)));
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            // A second insert of a present text returns false, and Find still gives the first
            // index, not the 0 passed here.
            EXPECT_FALSE(strings.Insert(texts[i].c_str(), 0)) << "entered twice";
            EXPECT_EQ(strings.Find(texts[i].c_str()), static_cast<int32_t>(i));
        }
        EXPECT_EQ(strings.Find("absent"), -1);
        EXPECT_EQ(strings.Count(), texts.size());
        EXPECT_EQ(strings.TextBytes(), bytes);
    }
}

TEST(GSLibraryStrings, FindOrInsertCopiesTheKeyOnlyForANewText) {
    GSLibraryStrings strings;
    std::vector<std::string> copies;
    // Reserving 8 keeps the vector from reallocating; moving short strings would move their inline
    // characters and leave the table's stored pointers stale.
    copies.reserve(8);
    int copied = 0;
    const auto copy = [&](const char* text) {
        ++copied;
        // The pointer returned here is the key the table stores, and each call counts one copy.
        return copies.emplace_back(text).c_str();
    };
    char text[] = "$void@A::F()";
    EXPECT_EQ(strings.FindOrInsert(text, 0, copy), 0);
    EXPECT_EQ(strings.FindOrInsert("x", 1, copy), 1);
    text[0] = '#'; // the table holds the copy, not the caller's text
    // The text is found through the stored copy, so the caller's changed buffer does not matter,
    // and the index stays 0 rather than 2.
    EXPECT_EQ(strings.FindOrInsert("$void@A::F()", 2, copy), 0);
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(
        strings.FindOrInsert("y", 3, [](const char*) { return static_cast<const char*>(nullptr); }),
        -1)
        << "a key that cannot be copied enters nothing";
    EXPECT_EQ(strings.Find("y"), -1);
    // Only "$void@A::F()" and "x" are present; the refused "y" left no entry behind.
    EXPECT_EQ(strings.InSectionOrder().size(), 2u);
}

TEST(GSLibraryStrings, TheSectionOrderIsByBucketThenByStrcmp) {
    GSLibraryStrings strings;
    const std::vector<std::string> texts = Texts();
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(strings.Insert(texts[i].c_str(), static_cast<int32_t>(i)));
    const std::vector<GSLibraryStrings::Entry> ordered = strings.InSectionOrder();
    ASSERT_EQ(ordered.size(), texts.size());
    // The bucket is computed the same way the section order is defined, so adjacent pairs can be
    // checked.
    const auto bucket = [](const char* text) {
        return Utils::StringMap::Hash(text) % GSLibraryStrings::kBuckets;
    };
    for (size_t i = 0; i < ordered.size(); ++i) {
        // Each entry's index must lead back to the text it was inserted with, so reordering never
        // separates a key from its index.
        EXPECT_EQ(texts[static_cast<size_t>(ordered[i].index)], ordered[i].key)
            << "the index stays with its text";
        if (i == 0) continue;
        const char* before = ordered[i - 1].key;
        const char* text = ordered[i].key;
        // The order is strict: the bucket never goes back, and within one bucket strcmp must rise,
        // so two equal keys would also fail here.
        ASSERT_TRUE(bucket(before) < bucket(text) ||
                    (bucket(before) == bucket(text) && std::strcmp(before, text) < 0))
            << i << ": \"" << before << "\" before \"" << text << "\"";
    }
}

} // namespace
