// The checks of an earlier daemon's text table and journal before they are imported: a
// table without its checksum line is whole only when the text reader reads it to its end
// with every section closed and its last section is "urls", as its writer always wrote it;
// a journal's bad entry is a kill's torn tail only when no whole entry follows it, however
// the file ends, and anything else is damage. Texts and hashes are written by hand.
#include <gtest/gtest.h>

#include "daemon/store/table_file_check.h"
#include "daemon/store/table_journal.h"

namespace {

// A table without a checksum line as those daemons wrote it: the byte-order mark and an
// empty line, values at column 40, CR LF line ends, a blank line before each section, the
// top-level tags in the writer's order (generation and categories after nextcontent) and
// "urls" last, even when empty.
const std::string kWrittenOlder = "\xEF\xBB\xBF\r\n"
                                  "localuser                               12\r\n"
                                  "nextcontent                             5\r\n"
                                  "generation                              3\r\n"
                                  "categories                              1\r\n"
                                  "builds                                  \"3.5\"\r\n"
                                  "\r\n"
                                  "assets\r\n"
                                  "{\r\n"
                                  "  0\r\n"
                                  "  {\r\n"
                                  "    kuid                                <kuid:1:1>\r\n"
                                  "    location                            \"local\"\r\n"
                                  "    folder                              \"a\"\r\n"
                                  "  }\r\n"
                                  "}\r\n"
                                  "\r\n"
                                  "settings\r\n"
                                  "{\r\n"
                                  "}\r\n"
                                  "\r\n"
                                  "authors\r\n"
                                  "{\r\n"
                                  "}\r\n"
                                  "\r\n"
                                  "urls\r\n"
                                  "{\r\n"
                                  "}\r\n";

TEST(LegacyTableCheck, AnOlderTableIsWholeOnlyWhenItClosesEverySectionAndEndsWithItsUrls) {
    const std::string whole = "localuser 12\nassets\n{\n  0\n  {\n    name \"a}b{\"\n"
                              "    keywords x{y\n  }\n}\nurls\n{\n}\n";
    const std::string noBrace =
        "it is damaged: it has no checksum and does not end with a closing brace";
    const std::string unclosed =
        "it is damaged: it has no checksum and does not close every section it opens";
    const std::string noUrls = "it is cut short or damaged: it has no checksum and does not "
                               "end with its urls section, as every table without one did";
    const struct {
        const char* what;
        std::string text;
        std::string why; // empty: whole
    } cases[] = {
        {"as its writer wrote it", kWrittenOlder, ""},
        {"braces inside values", whole, ""},
        {"the urls section opened on the next line", "urls\n\n  {\n  0 1\n}\n", ""},
        {"cut at the end of the authors section",
         kWrittenOlder.substr(0, kWrittenOlder.find("\r\n\r\nurls") + 2), noUrls},
        {"cut at the end of the assets section", whole.substr(0, whole.find("urls")), noUrls},
        {"cut after the urls tag", kWrittenOlder.substr(0, kWrittenOlder.size() - 6), noBrace},
        {"a section after the urls", "urls\n{\n}\nassets\n{\n}\n", noUrls},
        {"a urls section inside another", "assets\n{\n  urls\n  {\n  }\n}\n", noUrls},
        {"generation and categories after the urls section",
         kWrittenOlder + "generation 3\r\ncategories 1\r\n", noBrace},
        {"cut after a record's closing brace", whole.substr(0, whole.find("  }\n}") + 4), unclosed},
        {"cut inside a quoted text", "urls\n{\n  name \"x}\n}\n", unclosed},
        {"a stray closing brace ends the reading early", "a\n{\n}\n}\nurls\n{\n}\n", unclosed},
        {"a zero byte before the end", "urls\n{\n" + std::string(1, '\0') + "}\n", unclosed},
        {"no closing brace at the end", "localuser 12\n", noBrace},
        {"empty", "", noBrace},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsWholeTableText(c.text, why), c.why.empty()) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// Entries as the earlier daemons appended them: "@change <generation> <length> <FNV-1a 64>".
const std::string kForget12 = "@change 0 19 b88382bb0e28f773\nforget <kuid:12:1>\n";
const std::string kForget11 = "@change 0 18 f4df9273b833c9d1\nforget <kuid:1:1>\n";
const std::string kStale = "@change 7 18 f4df9273b833c9d1\nforget <kuid:1:1>\n";

std::string Damage(size_t at) {
    return "it is damaged: the entry at byte " + std::to_string(at) +
           " is not whole, and a whole entry follows it";
}

TEST(LegacyJournal, OnlyATornLastEntryIsDropped) {
    std::string flipped = kForget12;
    flipped[flipped.size() - 3] = '2';
    std::string badHeader = kForget12;
    badHeader[10] = '9';
    const size_t none = std::string::npos;
    const struct {
        const char* what;
        std::string text;
        size_t entries;
        int stale;
        size_t tornAt;      // npos: none
        std::string damage; // empty: read
    } cases[] = {
        {"whole entries", kForget12 + kForget11, 2, 0, none, ""},
        {"an entry of another table file", kStale + kForget11, 1, 1, none, ""},
        {"a torn last entry", kForget12 + kForget11.substr(0, 35), 1, 0, 49, ""},
        {"a torn last header", kForget12 + "@change 0 1", 1, 0, 49, ""},
        {"a last entry cut inside its mark", kForget12 + "@cha", 1, 0, 49, ""},
        {"bytes of a failed append after the last entry", kForget12 + "junk\n", 1, 0, 49, ""},
        {"a length past the end", "@change 0 900 b88382bb0e28f773\nforget", 0, 0, 0, ""},
        {"a changed body before a torn entry", flipped + kForget11.substr(0, 40), 0, 0, 0, ""},
        {"a changed body before a whole entry", flipped + kForget11, 0, 0, none, Damage(0)},
        {"a changed header before a whole entry", kForget11 + badHeader + kStale, 0, 0, none,
         Damage(48)},
        {"a changed body, a whole entry, a tail cut inside the mark", flipped + kForget11 + "@chan",
         0, 0, none, Damage(0)},
        {"a changed body, a whole entry, a tail cut inside the next header",
         kForget11 + flipped + kForget11 + "@change 0 1", 0, 0, none, Damage(48)},
        {"a changed body, a whole entry, other bytes", flipped + kForget11 + "junk", 0, 0, none,
         Damage(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TableJournal journal;
        std::string why;
        EXPECT_EQ(ParseTableJournal(c.text, 0, journal, why), c.damage.empty());
        EXPECT_EQ(why, c.damage);
        if (!c.damage.empty()) continue;
        EXPECT_EQ(journal.entries.size(), c.entries);
        EXPECT_EQ(journal.staleEntries, c.stale);
        EXPECT_EQ(journal.tornTail.value_or(none), c.tornAt);
    }
    TableJournal journal;
    std::string why;
    ASSERT_TRUE(ParseTableJournal(kStale + kForget12 + kForget11, 0, journal, why));
    ASSERT_EQ(journal.entries.size(), 2u);
    EXPECT_EQ(journal.entries[0].offset, 48u);
    EXPECT_EQ(journal.entries[0].text, "forget <kuid:12:1>\n");
    EXPECT_EQ(journal.entries[1].offset, 97u);
    EXPECT_EQ(journal.entries[1].text, "forget <kuid:1:1>\n");
}

} // namespace
