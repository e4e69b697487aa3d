// The import of an earlier daemon's text table and journal, seen from a start: each case is
// imported (its records in the table), refused with its cause (nothing changed, no store
// made, no log written), or has what it drops named by a line in UserData/kavdaemon.log.
// Tables and journals are written by hand; their checksums and entry hashes come from this
// test's own FNV-1a, never from the code under test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "daemon/assets/asset_table.h"
#include "engine/temp_folder.h"
#include "support/hand_fnv1a.h"

namespace {

using test_support::HandFnv1a64;

// A journal entry as those daemons appended it.
std::string Entry(int generation, const std::string& text) {
    // The header carries the generation, the text's length in bytes and its hash, and the text
    // follows with no separator. The length marks where the next entry starts. Cutting an entry
    // with substr(0, 40) therefore leaves fewer bytes than its header promises. The "byte 48" in
    // the kill case's expected line is where that cut entry starts, which is the full size of the
    // forget entry before it.
    return "@change " + std::to_string(generation) + " " + std::to_string(text.size()) + " " +
           HandFnv1a64(text) + "\n" + text;
}

// A table with its checksum line: the byte-order mark, the line, then the text it sums.
std::string WithChecksum(const std::string& text) {
    // The sum covers only the text after this line, not the mark or the line itself. The adjacent
    // literals join into one array before the hash and the text are appended.
    return "\xEF\xBB\xBF"
           "checksum                                \"" +
           HandFnv1a64(text) + "\"\r\n" + text;
}

// The index written before the braces is what the drop lines quote, as in ("2" of the assets).
std::string Record(int index, const std::string& kuid, const std::string& location,
                   const std::string& folder) {
    return "  " + std::to_string(index) + "\n  {\n    kuid " + kuid + "\n    location \"" +
           location + "\"\n    folder \"" + folder + "\"\n  }\n";
}

// A table without a checksum line, in its writer's order, "urls" last.
std::string Older(const std::string& records) {
    // The "urls" section comes last, so cutting the text before "urls" or before "settings" gives
    // a table without its closing section. The refusal cases build their tables that way.
    return "localuser 12\nnextcontent 5\ngeneration 3\ncategories 1\nbuilds \"3.5\"\n"
           "assets\n{\n" +
           records + "}\nsettings\n{\n}\nauthors\n{\n}\nurls\n{\n}\n";
}

// Content numbers 1 and 2, in folders "a" and "b", which the loop creates under local before each
// case.
const std::string kTwoRecords =
    Record(0, "<kuid:1:1>", "local", "a") + Record(1, "<kuid:1:2>", "local", "b");
// A journal change that puts <kuid:1:3> in folder "c". Followed by kForgetB, it takes the table
// from {1, 2} to {1, 2, 3} and then to {1, 3}.
const std::string kPutC = "put\n{\n  kuid <kuid:1:3>\n  location \"local\"\n  folder \"c\"\n}\n";
// Removes <kuid:1:2>. Applied before a cut put, it leaves only {1}.
const std::string kForgetB = "forget <kuid:1:2>\n";

// The lines of the start log without their stamps; each stamp must be the local date and
// time, "2026-12-13 16:40:05 ".
std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // A 'd' accepts any digit; every other character must match exactly.
        const std::string form = "dddd-dd-dd dd:dd:dd ";
        // The line must be strictly longer than the stamp, so a bare stamp or an empty line fails.
        bool stamped = line.size() > form.size();
        for (size_t i = 0; stamped && i < form.size(); ++i) {
            const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
            stamped = form[i] == 'd' ? digit : line[i] == form[i];
        }
        // An unstamped line fails the test but is still kept whole, so the comparison below shows
        // it.
        EXPECT_TRUE(stamped) << line;
        lines.push_back(stamped ? line.substr(form.size()) : line);
    }
    return lines;
}

TEST(LegacyTableImport, EachTableIsImportedRefusedOrHasWhatItDropsLogged) {
    TempFolder folder;
    const std::string userData = folder.Path("inst/UserData");
    const std::string table = userData + "/kavtable.txt";
    const std::string journal = userData + "/kavtable.changes";
    const std::string older = Older(kTwoRecords);
    const std::string damaged = Entry(3, kPutC);
    // Turns the folder "c" into "d" after the hash was taken. The entry keeps its length, so the
    // next one still parses, but its hash no longer matches its text.
    std::string flipped = damaged;
    flipped[flipped.find("\"c\"") + 1] = 'd';
    // A put whose record has no folder line, expected to be dropped with "it names no folder".
    const std::string noFolder = Entry(3, "put\n{\n  kuid <kuid:1:6>\n  location \"local\"\n}\n");
    // The refusal text shared by both cut tables.
    const std::string noUrls = "it is cut short or damaged: it has no checksum and does not "
                               "end with its urls section, as every table without one did";
    // Each success line ends with the kept count, e.g. "2 records" for {1, 2}.
    const std::string imported = "the asset table was imported into " + userData + "/kavtable.db: ";
    // An empty table or journal means that file is not written at all. An empty cause means Open
    // must succeed with an empty error.
    const struct {
        const char* what;
        std::string table; // empty: none
        std::string journal;
        std::vector<int> records;       // the content numbers of <kuid:1:n> in the table
        std::string cause;              // empty: imported
        std::vector<std::string> lines; // in the start log, in this order
    } cases[] = {
        {"an older table as its writer left it", older, "", {1, 2}, "", {imported + "2 records"}},
        {"a table with its checksum and a journal",
         WithChecksum(older),
         Entry(3, kPutC) + Entry(3, kForgetB),
         {1, 3},
         "",
         {imported + "2 records"}},
        {"a journal whose last entry a kill cut short",
         WithChecksum(older),
         Entry(3, kForgetB) + Entry(3, kPutC).substr(0, 40),
         {1},
         "",
         {"the last change in " + journal +
              ", at byte 48, was cut short by a kill and is "
              "dropped",
          imported + "1 records"}},
        {"a damaged entry, a whole one, a tail cut inside the mark",
         WithChecksum(older),
         flipped + Entry(3, kForgetB) + "@chan",
         {},
         "the asset table's journal " + journal +
             " cannot be used: it is damaged: the entry at byte 0 is not whole, and a whole entry "
             "follows it; nothing was changed. Move " +
             table + " and " + journal +
             " aside: the "
             "next start rebuilds the database from the asset folders",
         {}},
        {"an older table cut at the end of its authors section",
         older.substr(0, older.find("urls")),
         "",
         {},
         "the asset table " + table + " cannot be used: " + noUrls +
             "; nothing was changed. Move " + table +
             " aside: the "
             "next start rebuilds the database from the asset folders",
         {}},
        {"an older table cut at the end of its assets section",
         older.substr(0, older.find("settings")),
         "",
         {},
         "the asset table " + table + " cannot be used: " + noUrls +
             "; nothing was changed. Move " + table +
             " aside: the "
             "next start rebuilds the database from the asset folders",
         {}},
        {"records of the table that cannot be kept",
         Older(kTwoRecords + Record(2, "<kuid:1:4>", "local", "../victim") +
               Record(3, "<kuid:1:1>", "local", "e") + Record(4, "<kuid:1:5>", "/", "f") +
               "  5\n  {\n    name \"no kuid\"\n  }\n"),
         "",
         {1, 2},
         "",
         {"the record <kuid:1:4> (\"2\" of the assets) in " + table +
              " is dropped: its folder \"../victim\" is not a plain name inside UserData",
          "the record <kuid:1:1> (\"3\" of the assets) in " + table +
              " is dropped: a record of that KUID comes before it",
          "the record <kuid:1:5> (\"4\" of the assets) in " + table +
              " is dropped: its location \"/\" is not \"local\"",
          "the record <NULL> (\"5\" of the assets) in " + table + " is dropped: it names no KUID",
          imported + "2 records"}},
        {"changes of the journal that cannot be applied",
         WithChecksum(older),
         noFolder + Entry(3, "hello\n") + Entry(3, kForgetB),
         {1},
         "",
         {"the change at byte 0 of " + journal +
              " is dropped: its record <kuid:1:6> cannot be kept: it names no folder",
          "the change at byte " + std::to_string(noFolder.size()) + " of " + journal +
              " is dropped: it holds neither a record to put nor a KUID to forget",
          imported + "1 records"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing all of inst means no store, log or journal from an earlier case is seen by this
        // one.
        std::filesystem::remove_all(folder.Path("inst"));
        // Folders a, b and c exist, so records naming them can be kept. "../victim" and the "/"
        // location are dropped for their names alone.
        for (const char* name : {"a", "b", "c"})
            folder.MakeFolder(std::string("inst/UserData/local/") + name);
        if (!c.table.empty()) folder.WriteFile("inst/UserData/kavtable.txt", c.table);
        if (!c.journal.empty()) folder.WriteFile("inst/UserData/kavtable.changes", c.journal);
        AssetTable assets(folder.Path("inst"));
        std::string error;
        // Open succeeds exactly when no cause is expected, and the error text must match the cause
        // word for word.
        EXPECT_EQ(assets.Open(error), c.cause.empty());
        EXPECT_EQ(error, c.cause);
        // A refusal must leave both files byte for byte as written, and create neither the store
        // nor the start log.
        if (!c.cause.empty()) {
            EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt"), c.table);
            EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.changes"), c.journal);
            EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.db"));
            EXPECT_FALSE(folder.Exists("inst/UserData/kavdaemon.log"));
            continue;
        }
        std::vector<int> records;
        // The content numbers are collected in the order All() yields them and compared in that
        // order.
        for (const AssetRecord& record : assets.All())
            records.push_back(record.kuid.contentId);
        EXPECT_EQ(records, c.records);
        std::vector<std::string> lines = LogLines(folder.ReadFile("inst/UserData/kavdaemon.log"));
        // Lines containing " set aside as " are removed before comparing, so only the drop lines
        // and the import line are checked, in their order.
        std::erase_if(lines, [](const std::string& line) {
            return line.find(" set aside as ") != std::string::npos;
        });
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
