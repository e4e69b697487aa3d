// The checks of an earlier daemon's text table and journal before they are imported: a
// table without its checksum line is whole only when the text reader reads it to its end
// with every section closed; a journal's bad entry is a kill's torn tail only when no whole
// entry follows it, and anything else is damage. Texts and hashes are written by hand.
#include <gtest/gtest.h>

#include "daemon/table_file_check.h"
#include "daemon/table_journal.h"

namespace {

TEST(LegacyTableCheck, AnOlderTableIsWholeOnlyWhenItClosesEverySection) {
    const std::string whole = "localuser 12\nassets\n{\n  0\n  {\n    name \"a}b{\"\n"
                              "    keywords x{y\n  }\n}\nurls\n{\n}\n";
    const struct {
        const char* what;
        std::string text;
        bool whole;
    } cases[] = {
        {"whole, braces inside values", whole, true},
        {"a container opened on the next line", "a\n\n  {\n  b 1\n}\n", true},
        {"cut after a record's closing brace", whole.substr(0, whole.find("  }\n}") + 4), false},
        {"cut inside a quoted text", "a\n{\n  name \"x}\n}\n", false},
        {"a stray closing brace ends the reading early", "a\n{\n}\n}\nb\n{\n}\n", false},
        {"a zero byte before the end", "a\n{\n" + std::string(1, '\0') + "}\n", false},
        {"no closing brace at the end", "localuser 12\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsWholeTableText(c.text, why), c.whole) << c.what << ": " << why;
    }
}

// Entries as the earlier daemons appended them: "@change <generation> <length> <FNV-1a 64>".
const std::string kForget12 = "@change 0 19 b88382bb0e28f773\nforget <kuid:12:1>\n";
const std::string kForget11 = "@change 0 18 f4df9273b833c9d1\nforget <kuid:1:1>\n";
const std::string kStale = "@change 7 18 f4df9273b833c9d1\nforget <kuid:1:1>\n";

TEST(LegacyJournal, OnlyATornLastEntryIsDropped) {
    std::string flipped = kForget12;
    flipped[flipped.size() - 3] = '2';
    std::string badHeader = kForget12;
    badHeader[10] = '9';
    const struct {
        const char* what;
        std::string text;
        size_t entries;
        int stale;
        bool torn;
        const char* damage; // empty: read
    } cases[] = {
        {"whole entries", kForget12 + kForget11, 2, 0, false, ""},
        {"an entry of another table file", kStale + kForget11, 1, 1, false, ""},
        {"a torn last entry", kForget12 + kForget11.substr(0, 35), 1, 0, true, ""},
        {"a torn last header", kForget12 + "@change 0 1", 1, 0, true, ""},
        {"bytes after the last entry", kForget12 + "junk\n", 1, 0, true, ""},
        {"a length past the end", "@change 0 900 b88382bb0e28f773\nforget", 0, 0, true, ""},
        {"a changed body before a whole entry", flipped + kForget11, 0, 0, false,
         "it is damaged: the entry at byte 0 is not whole, and a whole entry follows it"},
        {"a changed header before a whole entry", kForget11 + badHeader + kStale, 0, 0, false,
         "it is damaged: the entry at byte 48 is not whole, and a whole entry follows it"},
        {"a changed body before a torn entry", flipped + kForget11.substr(0, 40), 0, 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TableJournal journal;
        std::string why;
        EXPECT_EQ(ParseTableJournal(c.text, 0, journal, why), c.damage[0] == '\0');
        EXPECT_EQ(why, c.damage);
        if (c.damage[0] != '\0') continue;
        EXPECT_EQ(journal.entries.size(), c.entries);
        EXPECT_EQ(journal.staleEntries, c.stale);
        EXPECT_EQ(journal.tornTail, c.torn);
    }
    TableJournal journal;
    std::string why;
    ASSERT_TRUE(ParseTableJournal(kForget12 + kForget11, 0, journal, why));
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"forget <kuid:12:1>\n", "forget <kuid:1:1>\n"}));
}

} // namespace
