// The daemon's answers about settings, user names, URL fetches, the build list, lookups,
// dependencies, favourites, keywords, local data and config soups, with payloads written
// by hand; changes the store did not take told in their note; the table file keeping the
// changes for a daemon started again; seeding scripts
// that are refused; deletions that keep earlier deletions and edits in the trash; commits
// refused when the edit copy's config is not the asset's; the repair of "local" and
// "editing" after a kill.
#include <algorithm>

#include "foundation/soup/binary_file.h"
#include "foundation/streams/buffer_stream.h"
#include "tests/daemon/support/asset_test_fixture.h"
#include "tests/daemon/support/store_lock.h"

namespace {

using namespace asset_test;

const char kSeed[] = R"(localuser
{
  user 12
  next 5
}
authors
{
  0
  {
    id 12
    account 700
    name "Ann"
  }
}
settings
{
  internet
  {
    language "en"
  }
}
urls
{
  0
  {
    url "https://example.org/a"
    file "/tmp/a.cdp"
    status 0
    text "done"
  }
}
builds "3.5"
assets
{
  0
  {
    folder "wagon"
    config
    {
      kuid <kuid2:12:1:2>
      username "Wagon"
      description "A wagon"
      category-keyword "coal"
      kuid-table
      {
        0 <kuid:12:7>
      }
      obsolete-table
      {
        0 <kuid:12:1>
      }
      thumbnails
      {
        0
        {
          image "art\\thumb.jpg"
          width 240
          height 180
        }
        1
        {
          image "art/../../outside.jpg"
          width 64
          height 64
        }
      }
    }
  }
  1
  {
    config
    {
      kuid <kuid:12:1>
      username "Wagon old"
    }
  }
}
)";

// <kuid2:12:1:2> (version 2 << 25 | user 12), <kuid:12:1>, <kuid:12:7>, <kuid:12:99>.
const std::string kWagon = Le32(1) + Le32(2u << 25 | 12);
const std::string kOldWagon = Le32(1) + Le32(12);
const std::string kTender = Le32(7) + Le32(12);
const std::string kUnknown = Le32(99) + Le32(12);

std::string SoupBytes(const ACSChunkRef& soup) {
    BufferStream buffer;
    TDBBinaryFile::WriteSoup(buffer.Stream(), soup);
    const auto size = static_cast<size_t>(buffer.Stream().Tell());
    return std::string(reinterpret_cast<const char*>(buffer.Buffer().GetData()), size);
}

ACSChunkRef SoupOf(const std::string& bytes) {
    BufferStream buffer;
    buffer.Stream().WriteBytes(bytes.data(), bytes.size());
    buffer.Stream().Rewind();
    ACSChunkRef soup;
    TDBBinaryFile::ReadSoup(soup, buffer.Stream());
    return soup;
}

std::string Tag(const ACSChunkRef& soup, const char* name) {
    return std::string(soup.GetNamedTag(Kiv::PString(name)).View());
}

class AssetTableTest : public AssetDaemonTest {
  protected:
    void SetUp() override { StartWith(kSeed); }
};

TEST_F(AssetTableTest, SettingsAreReadAndWrittenAndMaskedInTheRecord) {
    const std::string internet = PString("internet");
    EXPECT_EQ(Ask(102, internet + PString("language")), PString("en"));
    EXPECT_EQ(Ask(103, internet + PString("username") + PString("bob")), "");
    EXPECT_EQ(Ask(102, internet + PString("username")), PString("bob"));
    EXPECT_EQ(Ask(102, internet + PString("nothing")), Le32(0));
    EXPECT_EQ(Ask(102, PString("nosection") + PString("language")), Le32(0));

    ACSChunkRef other;
    other.SetNamedTagString(Kiv::PString("volume"), "7");
    EXPECT_EQ(Ask(101, PString("sound") + SoupBytes(other)), "");
    EXPECT_EQ(Ask(102, PString("sound") + PString("volume")), PString("7"));
    const ACSChunkRef read = SoupOf(Ask(100, internet));
    EXPECT_EQ(Tag(read, "language"), "en");
    EXPECT_EQ(Tag(read, "username"), "bob");

    // The record holds no settings text: "bob" is 62 6f 62.
    server_->Stop();
    for (const std::string& line : ReadLines(folder_.Path("record.txt"))) {
        EXPECT_EQ(line.find("626f62"), std::string::npos) << line;
    }
}

// Changes the store did not take, because another program holds it, are told in the
// request's note (one error, the keywords' naming the asset) and leave the table as it was;
// an asset the table does not know is passed over in silence. Once the store is free the
// same changes are taken without a note.
TEST_F(AssetTableTest, ChangesTheStoreDidNotTakeAreToldInTheirNote) {
    ACSChunkRef account;
    account.SetNamedTagString(Kiv::PString("username"), "cli user");
    const struct {
        int32_t id;
        std::string payload;
        std::string subject; // the asset the error names, when it names one
    } changes[] = {
        {54, kWagon + StringField("coal;open"), "<kuid2:12:1:2>"},
        {101, PString("internet") + SoupBytes(account), ""},
        {103, PString("internet") + PString("language") + PString("de"), ""},
    };
    // After the transaction id: version 0, one entry, an error.
    const std::string oneError = Le32(0) + Le32(1) + Le32(3);
    {
        const NoBusyWait noWait;
        StoreLock lock(folder_.Path("inst/UserData/kavtable.db"));
        ASSERT_TRUE(lock.Locked());
        for (const auto& c : changes) {
            EXPECT_EQ(Ask(c.id, c.payload), "") << c.id;
            ASSERT_EQ(notes_.size(), 1u) << c.id;
            EXPECT_EQ(notes_[0].substr(4, 12), oneError) << c.id;
            EXPECT_EQ(NoteHolds("AssetID"), !c.subject.empty()) << c.id;
            EXPECT_TRUE(c.subject.empty() || NoteHolds(c.subject)) << c.id;
        }
        EXPECT_EQ(Ask(54, kUnknown + StringField("coal")), "");
        EXPECT_TRUE(notes_.empty());
    }
    EXPECT_EQ(table_->Find(KUID(12, 1, 2))->keywords, "coal");
    EXPECT_EQ(Tag(table_->Settings("internet"), "language"), "en");
    EXPECT_EQ(Tag(table_->Settings("internet"), "username"), "");

    for (const auto& c : changes) {
        EXPECT_EQ(Ask(c.id, c.payload), "") << c.id;
        EXPECT_TRUE(notes_.empty()) << c.id;
    }
    EXPECT_EQ(Ask(54, kUnknown + StringField("coal")), "");
    EXPECT_TRUE(notes_.empty());
    EXPECT_EQ(table_->Find(KUID(12, 1, 2))->keywords, "coal;open");
    EXPECT_EQ(Tag(table_->Settings("internet"), "language"), "de");
}

TEST_F(AssetTableTest, UserNamesUrlFetchesAndTheBuildList) {
    EXPECT_EQ(Ask(90, Le32(12)), Le32(700) + PString("Ann"));
    // An author the daemon knows no name of still has one.
    EXPECT_EQ(Ask(90, Le32(5)), Le32(0xFFFFFFFF) + PString("author 5"));
    EXPECT_EQ(Ask(253, ""), PString("3.5"));

    const std::string start = Bytes({0}) + PString("https://example.org/a") + Le32(2) +
                              Le32(0xFFFFFFFF) + SoupBytes(ACSChunkRef());
    EXPECT_EQ(Ask(230, start), Le32(1) + Le32(0));
    EXPECT_EQ(Ask(232, Le32(1) + Le32(0)), Bytes({1}) + Le32(0) + Le32(0) + Le32(0) +
                                               StringField("/tmp/a.cdp") + PString("done"));
    EXPECT_EQ(Ask(231, Le32(1) + Le32(0)), "");
    // A released or unknown fetch, and a URL outside the map: done, status 404, nothing.
    const std::string missing = Bytes({1}) + Le32(0) + Le32(404) + Le32(0) + Le32(0) + Le32(0);
    EXPECT_EQ(Ask(232, Le32(1) + Le32(0)), missing);
    const std::string other = Bytes({0}) + PString("https://example.org/b") + Le32(0) +
                              Le32(0xFFFFFFFF) + SoupBytes(ACSChunkRef());
    EXPECT_EQ(Ask(230, other), Le32(2) + Le32(0));
    EXPECT_EQ(Ask(232, Le32(2) + Le32(0)), missing);
}

TEST_F(AssetTableTest, LookupsOfKnownAndUnknownAssets) {
    const struct {
        int32_t id;
        std::string payload;
        std::string reply;
    } cases[] = {
        {26, kOldWagon, kOldWagon},
        {26, kUnknown, kUnknown},
        {27, kOldWagon, kWagon},
        {27, kUnknown, kUnknown},
        {28, kWagon, StringField("A wagon")},
        {28, kUnknown, Le32(0)},
        {23, kWagon + Bytes({0}), PString("local") + StringField(UserData("local/wagon"))},
        {23, kUnknown + Bytes({0}), Le32(0) + Le32(0)},
        {29, kWagon + Le32(0), PString("local") + StringField(UserData("local/wagon")) + Le32(1)},
        {29, kUnknown + Le32(0), Le32(0) + Le32(0) + Le32(0)},
        // A width asks for the thumbnail image of that width; one whose name leads out of
        // the asset's folder is none, as is a width the config does not have.
        {29, kWagon + Le32(240),
         PString("local") + StringField(UserData("local/wagon/art/thumb.jpg")) + Le32(1)},
        {29, kWagon + Le32(64), Le32(0) + Le32(0) + Le32(0)},
        {29, kWagon + Le32(100), Le32(0) + Le32(0) + Le32(0)},
        {29, kUnknown + Le32(240), Le32(0) + Le32(0) + Le32(0)},
        {43, kWagon, Le32(1) + kOldWagon},
        {43, kUnknown, Le32(0)},
        {42, Le32(3) + kWagon + kUnknown + kWagon, Le32(2) + kTender + kTender},
        // A count beyond the KUIDs present reads only those.
        {42, Le32(0xFFFFFFFF) + kWagon, Le32(1) + kTender},
        {58, "", Le32(5) + Le32(12)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.id, c.payload), c.reply) << c.id;

    EXPECT_EQ(Tag(SoupOf(Ask(20, kWagon)), "username"), "Wagon");
    EXPECT_TRUE(SoupOf(Ask(20, kUnknown)).IsNull());
}

// An asset open for editing lists what its edit copy's config names, before any commit.
TEST_F(AssetTableTest, DependencyListsOfAnAssetOpenForEditingComeFromItsEditCopy) {
    ASSERT_EQ(Ask(30, kWagon + Bytes({1})).substr(0, 8), Le32(1) + Le32(0));
    folder_.WriteFile("inst/UserData/editing/wagon/config.txt",
                      "kuid <kuid2:12:1:2>\nkuid-table\n{\n  0 <kuid:12:99>\n  1 <kuid:12:7>\n}\n"
                      "obsolete-table\n{\n}\n");
    EXPECT_EQ(Ask(42, Le32(1) + kWagon), Le32(2) + kUnknown + kTender);
    EXPECT_EQ(Ask(43, kWagon), Le32(0));
    // The installed copy still holds the seeded lists.
    EXPECT_EQ(table_->Find(KUID(12, 1, 2))->dependencies, std::vector<KUID>{KUID(12, 7, 0)});
}

// While an asset is open for editing, every handle of it (opened for editing or not) names
// its edit copy, and its config (20) is the edit copy's, so validate and printconfig read
// what the creator edits; its record (21) stays the installed one until the commit. Once
// the edits are reverted, the same handle names the installed folder again.
TEST_F(AssetTableTest, AnAssetOpenForEditingIsAnsweredFromItsEditCopyButKeepsItsRecord) {
    const std::string local = PString("local") + StringField(UserData("local/wagon"));
    const std::string editing = PString("editing") + StringField(UserData("editing/wagon"));
    EXPECT_EQ(Ask(30, kWagon + Bytes({0})), Le32(1) + Le32(0) + local);
    EXPECT_EQ(Ask(30, kWagon + Bytes({1})), Le32(2) + Le32(0) + editing);
    folder_.WriteFile("inst/UserData/editing/wagon/config.txt",
                      "kuid <kuid2:12:1:2>\nusername \"Wagon mark 2\"\n");

    EXPECT_EQ(Ask(32, Le32(1) + Le32(0)), editing);
    EXPECT_EQ(Ask(30, kWagon + Bytes({0})), Le32(3) + Le32(0) + editing);
    EXPECT_EQ(Tag(SoupOf(Ask(20, kWagon)), "username"), "Wagon mark 2");
    EXPECT_EQ(Ask(21, kWagon + Le32(1)).substr(8, 9), StringField("Wagon"));

    EXPECT_EQ(Ask(33, Le32(2) + Le32(0)), Bytes({1}));
    EXPECT_EQ(Ask(32, Le32(1) + Le32(0)), local);
    EXPECT_EQ(Tag(SoupOf(Ask(20, kWagon)), "username"), "Wagon");
}

TEST_F(AssetTableTest, ChangesOutliveTheDaemon) {
    EXPECT_EQ(Ask(50, kWagon + Bytes({1})), "");
    EXPECT_EQ(Ask(54, kWagon + StringField("coal;open")), "");
    ACSChunkRef data;
    data.SetNamedTagString(Kiv::PString("seen"), "yes");
    EXPECT_EQ(Ask(122, kWagon + PString("visits") + SoupBytes(data)), "");
    EXPECT_EQ(Tag(SoupOf(Ask(121, kWagon + PString("visits"))), "seen"), "yes");
    EXPECT_TRUE(SoupOf(Ask(121, kWagon + PString("other"))).IsNull());
    EXPECT_EQ(Ask(103, PString("internet") + PString("language") + PString("fr")), "");
    // Request 21: the keywords String comes after the KUID, the name and the region.
    const std::string info = Ask(21, kWagon + Le32(0xFFFFFFFF));
    EXPECT_EQ(info.substr(8 + 9 + 4, 13), StringField("coal;open"));
    EXPECT_EQ(Ask(58, ""), Le32(5) + Le32(12));
    server_->Stop();

    AssetTable again(folder_.Path("inst"));
    std::string error;
    ASSERT_TRUE(again.Open(error)) << error;
    const std::optional<AssetRecord> wagon = again.Find(KUID(12, 1, 2));
    ASSERT_TRUE(wagon);
    EXPECT_EQ(wagon->rating, 5);
    EXPECT_EQ(wagon->keywords, "coal;open");
    EXPECT_EQ(wagon->flags[0], kFlagInstalled | 0x01);
    EXPECT_EQ(Tag(again.LocalData(KUID(12, 1, 2), "visits"), "seen"), "yes");
    EXPECT_EQ(Tag(again.Settings("internet"), "language"), "fr");
    EXPECT_EQ(again.GenerateKUID(), KUID(12, 6, 0));
    EXPECT_EQ(again.Author(12)->name, "Ann");
}

TEST(AssetTableFile, RecordsLeadingOutsideUserDataAreDropped) {
    TempFolder folder;
    folder.MakeFolder("inst/UserData");
    folder.MakeFolder("inst/victim");
    folder.WriteFile("inst/victim/keep.txt", "keep");
    folder.WriteFile("inst/UserData/kavtable.txt", R"(assets
{
  0
  {
    kuid <kuid:1:1>
    location "local"
    folder "../../victim"
  }
  1
  {
    kuid <kuid:1:2>
    location "/"
    folder "x"
  }
  2
  {
    kuid <kuid:1:3>
    location "local"
    folder "good"
  }
}
urls
{
}
)");
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    EXPECT_FALSE(table.Find(KUID(1, 1, 0)));
    EXPECT_FALSE(table.Find(KUID(1, 2, 0)));
    EXPECT_TRUE(table.Find(KUID(1, 3, 0)));
    EXPECT_FALSE(table.Delete(KUID(1, 1, 0)));
    EXPECT_EQ(folder.ReadFile("inst/victim/keep.txt"), "keep");
}

// A table file filed by the older rule (the raw class code) is filed anew from the configs
// when it is loaded; the table file then written names the rule, so the next start takes
// the categories it holds without reading a config.
TEST(AssetTableFile, ATableOfTheOlderCategoryRuleIsFiledAnewOnce) {
    TempFolder folder;
    folder.MakeFolder("inst/UserData/local/loco");
    folder.WriteFile("inst/UserData/local/loco/config.txt",
                     "kuid <kuid:1:1>\nkind \"traincar\"\ncategory-class \"AT\"\n");
    folder.WriteFile("inst/UserData/kavtable.txt", R"(assets
{
  0
  {
    kuid <kuid:1:1>
    location "local"
    folder "loco"
    category "AT"
  }
  1
  {
    kuid <kuid:1:2>
    location "local"
    folder "gone"
    category "BR"
  }
}
urls
{
}
)");
    std::string error;
    {
        AssetTable table(folder.Path("inst"));
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->category, "TR;TV;LOC;STEM");
        // No config to read: the category the table held stays.
        ASSERT_TRUE(table.Find(KUID(1, 2, 0)));
        EXPECT_EQ(table.Find(KUID(1, 2, 0))->category, "BR");
    }
    // The table is in the store now, filed by the current rule.
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.txt"));
    folder.WriteFile("inst/UserData/local/loco/config.txt",
                     "kuid <kuid:1:1>\nkind \"scenery\"\ncategory-class \"AT\"\n");
    AssetTable table(folder.Path("inst"));
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->category, "TR;TV;LOC;STEM");
}

// A text table an earlier daemon wrote, with its checksum line: the FNV-1a 64 of the text
// after that line, worked out by hand.
const char kLegacyBody[] = R"(localuser 12
nextcontent 5
builds "3.5"
assets
{
  0
  {
    kuid <kuid:1:1>
    location "local"
    folder "a"
    name "A"
    keywords "coal"
    flags "8,0,0,0"
  }
}
settings
{
  internet
  {
    language "fr"
  }
}
generation 3
categories 1
)";
const std::string kLegacyTable =
    std::string("\xEF\xBB\xBF") + "checksum \"7cc6ff8d99c28acc\"\r\n" + kLegacyBody;

// Journal entries as earlier daemons appended them, each hash worked out by hand.
const std::string kForgetAsset12 = "@change 3 19 b88382bb0e28f773\nforget <kuid:12:1>\n";
const std::string kPutB =
    "@change 3 87 ec2909a35bd839fd\nput\n{\n  kuid <kuid:1:2>\n  "
    "location \"local\"\n  folder \"b\"\n  name \"B\"\n  flags \"8,0,0,0\"\n}\n";
const std::string kPutA = "@change 3 121 e15898378acb90d2\nput\n{\n  kuid <kuid:1:1>\n  "
                          "location \"local\"\n  folder \"a\"\n  name \"A\"\n  keywords "
                          "\"coal;open\"\n  rating 5\n  flags \"8,0,0,0\"\n}\n";
const std::string kForgetA = "@change 3 18 f4df9273b833c9d1\nforget <kuid:1:1>\n";

void LegacyFolders(const TempFolder& folder) {
    for (const char* name : {"a", "b"}) {
        folder.MakeFolder(std::string("inst/UserData/local/") + name);
        folder.WriteFile(std::string("inst/UserData/local/") + name + "/config.txt",
                         std::string("kuid <kuid:1:") + (name[0] == 'a' ? "1" : "2") +
                             ">\nusername \"" + name + " from its config\"\n");
    }
}

// A table an earlier daemon wrote is imported once, with the whole entries of its journal
// (an entry of an older table file, which that file holds already, is passed over, and the
// last entry, cut short by a kill, is dropped); its files are then set aside under names no
// start reads, so moving the store aside later rebuilds the database from the folders and
// never brings the stale table back.
TEST(AssetTableFile, ALegacyTableAndItsJournalAreImportedOnce) {
    TempFolder folder;
    LegacyFolders(folder);
    folder.WriteFile("inst/UserData/kavtable.txt", kLegacyTable);
    const std::string journal = "@change 2 18 f4df9273b833c9d1\nforget <kuid:1:1>\n" + kPutB +
                                kPutA + kForgetAsset12 + kForgetA.substr(0, 40);
    folder.WriteFile("inst/UserData/kavtable.changes", journal);
    std::string error;
    {
        AssetTable table(folder.Path("inst"));
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->keywords, "coal;open");
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->rating, 5);
        ASSERT_TRUE(table.Find(KUID(1, 2, 0)));
        EXPECT_EQ(table.Find(KUID(1, 2, 0))->name, "B");
        EXPECT_EQ(table.BuildList(), "3.5");
        EXPECT_EQ(Tag(table.Settings("internet"), "language"), "fr");
    }
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.txt"));
    EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.changes"));
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt.old"), kLegacyTable);
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.changes.old"), journal);
    const std::string log = folder.ReadFile("inst/UserData/kavdaemon.log");
    EXPECT_NE(log.find("was cut short by a kill and is dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("1 changes in " + folder.Path("inst/UserData/kavtable.changes") +
                       " were of an older table file and are ignored"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the asset table was imported into " +
                       folder.Path("inst/UserData/kavtable.db") + ": 2 records"),
              std::string::npos)
        << log;

    std::filesystem::rename(folder.Path("inst/UserData/kavtable.db"), folder.Path("moved.db"));
    AssetTable table(folder.Path("inst"));
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->name, "a from its config");
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->keywords, "");
    EXPECT_EQ(table.BuildList(), "");
    EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt.old"), kLegacyTable);
}

// Only the last entry of a journal can be cut short by a kill: a bad entry with a whole
// entry after it is damage, and the start stops with the cause and the way forward, and
// changes nothing. So does a table whose checksum does not match, or an older table
// without one that a cut left with a section open (read as far as it goes, it would lose
// the records after the cut, and the start-up repair would move their folders to the
// trash).
TEST(AssetTableFile, ADamagedTableOrJournalIsRefusedAndLeftAsItWas) {
    std::string flipped = kPutB;
    flipped[flipped.find("\"B\"") + 1] = 'C';
    std::string changed = kLegacyTable;
    changed[changed.find("\"coal\"") + 1] = 'g';
    const std::string older = std::string("assets\n{\n  0\n  {\n    kuid <kuid:1:1>\n") +
                              "    location \"local\"\n    folder \"a\"\n  }\n" +
                              "  1\n  {\n    kuid <kuid:1:2>\n    location \"local\"\n" +
                              "    folder \"b\"\n  }\n}\nurls\n{\n}\n";
    const std::string withChecksum = "it is cut short or damaged: its checksum does not match "
                                     "its contents";
    const std::string noBrace =
        "it is damaged: it has no checksum and does not end with a closing brace";
    const std::string unclosed =
        "it is damaged: it has no checksum and does not close every section it opens";
    const struct {
        const char* what;
        std::string table; // empty: none
        std::string journal;
        std::string why; // empty: read
    } cases[] = {
        {"whole, with a torn last entry", kLegacyTable, kPutB + kPutA.substr(0, 30), ""},
        {"an entry changed before a whole one", kLegacyTable, flipped + kPutA,
         "it is damaged: the entry at byte 0 is not whole, and a whole entry follows it"},
        {"an entry's header changed before a whole one", kLegacyTable,
         kForgetAsset12 + "@chXnge" + kPutB.substr(7) + kPutA,
         "it is damaged: the entry at byte 49 is not whole, and a whole entry follows it"},
        {"a journal alone, damaged", "", flipped + kPutA,
         "it is damaged: the entry at byte 0 is not whole, and a whole entry follows it"},
        {"one letter of the table changed", changed, "", withChecksum},
        {"cut short after a record", kLegacyTable.substr(0, kLegacyTable.find("settings")), "",
         withChecksum},
        {"cut short in its checksum", kLegacyTable.substr(0, 20), "", withChecksum},
        {"other bytes", "\x01\x02 not a table {{", "", noBrace},
        {"older, without a checksum", older, "", ""},
        {"older, cut after a record's closing brace", older.substr(0, older.find("  1\n")), "",
         unclosed},
        {"older, a zero byte before its end",
         older.substr(0, 10) + std::string(1, '\0') + older.substr(10), "", unclosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        LegacyFolders(folder);
        if (!c.table.empty()) folder.WriteFile("inst/UserData/kavtable.txt", c.table);
        if (!c.journal.empty()) folder.WriteFile("inst/UserData/kavtable.changes", c.journal);
        AssetTable table(folder.Path("inst"));
        std::string error;
        EXPECT_EQ(table.Open(error), c.why.empty()) << error;
        if (c.why.empty()) {
            EXPECT_TRUE(table.Find(KUID(1, 1, 0)));
            EXPECT_TRUE(table.Find(KUID(1, 2, 0)));
            continue;
        }
        const bool journalFault = c.why.find("entry") != std::string::npos;
        std::string files;
        if (!c.table.empty()) files = folder.Path("inst/UserData/kavtable.txt");
        if (!c.journal.empty()) {
            files += (files.empty() ? "" : " and ") + folder.Path("inst/UserData/kavtable.changes");
        }
        EXPECT_EQ(error,
                  (journalFault ? "the asset table's journal " +
                                      folder.Path("inst/UserData/kavtable.changes")
                                : "the asset table " + folder.Path("inst/UserData/kavtable.txt")) +
                      " cannot be used: " + c.why + "; nothing was changed. Move " + files +
                      " aside: the next start rebuilds the database from the asset "
                      "folders");
        if (!c.table.empty()) {
            EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.txt"), c.table);
        }
        if (!c.journal.empty()) {
            EXPECT_EQ(folder.ReadFile("inst/UserData/kavtable.changes"), c.journal);
        }
        EXPECT_FALSE(folder.Exists("inst/UserData/kavtable.db"));
        EXPECT_FALSE(folder.Exists("inst/UserData/kavdaemon.log"));
        EXPECT_EQ(folder.ReadFile("inst/UserData/local/b/config.txt"),
                  "kuid <kuid:1:2>\nusername \"b from its config\"\n");
    }
}

TEST(AssetTableSeed, RefusesScriptsItCannotUse) {
    const struct {
        const char* asset;
        const char* error;
    } cases[] = {
        {"folder \"../out\"\nconfig\n{\nkuid <kuid:1:1>\n}\n", "bad folder name"},
        {"location \"trash\"\nconfig\n{\nkuid <kuid:1:1>\n}\n", "unknown location"},
        {"config\n{\nusername \"x\"\n}\n", "has no kuid"},
        {"config\n{\nkuid <kuid:1:1>\n}\nfiles\n{\n0\n{\nname \"a/b\"\n}\n}\n", "bad file name"},
        // The seeded config is the asset's config: no file may take its place.
        {"config\n{\nkuid <kuid:1:1>\n}\nfiles\n{\n0\n{\nname \"Config.Chump\"\n}\n}\n",
         "bad file name"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.WriteFile("script.txt", std::string("assets\n{\n0\n{\n") + c.asset + "}\n}\n");
        DaemonScript script;
        std::string error;
        ASSERT_TRUE(LoadDaemonScript(folder.Path("script.txt"), script, error)) << error;
        AssetTable table(folder.Path("inst"));
        ASSERT_TRUE(table.Open(error)) << error;
        EXPECT_FALSE(SeedAssetTable(table, script.seed, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(error.rfind("assets/0: ", 0) == 0) << error;
        EXPECT_FALSE(folder.Exists("out"));
    }
}

// A script with one installed asset whose notes file holds text.
std::string WagonScript(const std::string& text) {
    return "assets\n{\n0\n{\nfolder \"wagon\"\nconfig\n{\nkuid <kuid:12:1>\n}\n"
           "files\n{\n0\n{\nname \"notes.txt\"\ntext \"" +
           text + "\"\n}\n}\n}\n}\n";
}

bool SeedFrom(TempFolder& folder, AssetTable& table, const std::string& script) {
    folder.WriteFile("script.txt", script);
    DaemonScript loaded;
    std::string error;
    return LoadDaemonScript(folder.Path("script.txt"), loaded, error) &&
           SeedAssetTable(table, loaded.seed, error);
}

// The trash's folders, by name.
std::vector<std::string> TrashEntries(TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.Path("inst/UserData/trash")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An asset deleted, seeded again (a daemon started again with its script) and deleted
// again: the trash keeps the last deletion's folder, which undoes it, and no older one,
// under the plain name also when start-up repairs had numbered copies before it.
TEST(AssetTableTrash, TheTrashKeepsOnlyTheLastCopyOfAnAsset) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    for (const char* earlier : {"kuid_12_1_0", "kuid_12_1_0.2"}) {
        folder.MakeFolder(std::string("inst/UserData/trash/") + earlier);
        folder.WriteFile(std::string("inst/UserData/trash/") + earlier + "/notes.txt", earlier);
    }
    const KUID wagon(12, 1, 0);
    for (const char* text : {"one", "two", "three"}) {
        ASSERT_TRUE(SeedFrom(folder, table, WagonScript(text)));
        ASSERT_TRUE(table.Delete(wagon));
    }
    EXPECT_EQ(TrashEntries(folder), std::vector<std::string>{"kuid_12_1_0"});
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_1_0/notes.txt"), "three");
    EXPECT_FALSE(folder.Exists("inst/UserData/local/wagon"));
}

// A trash that older runs filled keeps the newest copy of each folder after a tidy, under
// the plain name: the plain name when a copy has it (every move into the trash leaves the
// copy it kept there), else the highest number; names that only look alike ("wagon-edited",
// "wagon.old") are families of their own.
TEST(AssetTableTrash, ATidyKeepsTheNewestCopyOfEachFolder) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    for (const char* name : {"wagon", "wagon.2", "wagon.10", "wagon-edited", "wagon-edited.3",
                             "wagon.old", "shed", "kuid_12_5_0.2", "kuid_12_5_0.7"}) {
        folder.MakeFolder(std::string("inst/UserData/trash/") + name);
        folder.WriteFile(std::string("inst/UserData/trash/") + name + "/notes.txt", name);
    }
    EXPECT_EQ(table.TidyTrash().removed, 4);
    EXPECT_EQ(TrashEntries(folder), (std::vector<std::string>{"kuid_12_5_0", "shed", "wagon",
                                                              "wagon-edited", "wagon.old"}));
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_5_0/notes.txt"), "kuid_12_5_0.7");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/wagon/notes.txt"), "wagon");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/wagon-edited/notes.txt"), "wagon-edited");
    EXPECT_EQ(table.TidyTrash().removed, 0);
}

// A deletion whose folder cannot move fails without touching the edit copy.
TEST(AssetTableTrash, AFailedDeletionKeepsTheEditCopy) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(SeedFrom(folder, table, WagonScript("one")));
    const KUID wagon(12, 1, 0);
    ASSERT_TRUE(table.OpenForEdit(wagon));
    folder.WriteFile("inst/UserData/editing/wagon/notes.txt", "edited");
    std::filesystem::remove_all(folder.Path("inst/UserData/local/wagon"));

    EXPECT_FALSE(table.Delete(wagon));
    EXPECT_EQ(folder.ReadFile("inst/UserData/editing/wagon/notes.txt"), "edited");
    const std::optional<AssetRecord> record = table.Find(wagon);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->editing);
}

// Deleting an asset open for editing keeps the edits in the trash beside its folder.
TEST(AssetTableTrash, ADeletionKeepsTheEditCopyInTheTrash) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(SeedFrom(folder, table, WagonScript("one")));
    const KUID wagon(12, 1, 0);
    ASSERT_TRUE(table.OpenForEdit(wagon));
    folder.WriteFile("inst/UserData/editing/wagon/notes.txt", "edited");

    std::filesystem::path kept;
    ASSERT_TRUE(table.Delete(wagon, &error, &kept)) << error;
    EXPECT_EQ(kept, folder.Path("inst/UserData/trash/kuid_12_1_0-edited"));
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_1_0-edited/notes.txt"), "edited");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_1_0/notes.txt"), "one");
    EXPECT_FALSE(folder.Exists("inst/UserData/editing/wagon"));
}

// A folder in "local" that no record names and that holds no config (an earlier daemon's
// install cut short) is moved to the trash at start, under a name of its own, with why it was
// not adopted.
TEST(AssetTableRecovery, AFolderNoRecordNamesIsKeptInTheTrash) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(SeedFrom(folder, table, WagonScript("one")));
    folder.MakeFolder("inst/UserData/local/kuid_12_9_0");
    folder.WriteFile("inst/UserData/local/kuid_12_9_0/half.txt", "half");

    const std::vector<std::string> changes = table.RecoverLocalFolders();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], folder.Path("inst/UserData/local/kuid_12_9_0") + " named by no asset (" +
                              folder.Path("inst/UserData/local/kuid_12_9_0") +
                              " holds neither config.chump nor config.txt), kept as " +
                              folder.Path("inst/UserData/trash/kuid_12_9_0.unadopted") +
                              " until you remove it: no trim or repair gives it up");
    EXPECT_EQ(folder.ReadFile("inst/UserData/local/wagon/notes.txt"), "one");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_9_0.unadopted/half.txt"), "half");
    EXPECT_FALSE(folder.Exists("inst/UserData/local/kuid_12_9_0"));
    EXPECT_TRUE(table.RecoverLocalFolders().empty());
}

// The edit copy's config decides a commit: without one that reads, or with one that names
// another asset, the commit is refused and both copies stay as they were; a config in its
// binary form, or one that names no KUID but says its kind, is the asset's own. A
// config.chump is the config even beside a config.txt: the daemon's own stub beside it is
// taken away, so the installed folder holds one config; a config.txt of anyone else's
// refuses the commit, and a damaged config.chump is never passed over for the text.
TEST(AssetTableCommit, OnlyTheAssetsOwnConfigIsCommitted) {
    // The stub the daemon writes into a created asset's edit copy (here for the seeded
    // wagon, which has no name): the byte-order mark, then the KUID at column 40.
    const char* stub = "\xEF\xBB\xBF\r\nkuid                                    <kuid:12:1>\r\n";
    const std::string rule =
        "holds no readable config (an asset's config is config.chump when its folder holds "
        "one, else config.txt)";
    const struct {
        const char* what;
        const char* configText; // config.txt of the edit copy; nullptr: none
        const char* chump;      // the username of a config.chump beside it naming the asset;
                                // nullptr: none, "": a damaged one
        std::string why;        // empty: committed
        std::string name;       // the record's name once committed
    } cases[] = {
        {"no config", nullptr, nullptr, "holds neither config.chump nor config.txt", ""},
        {"empty config", "", nullptr, "config.txt " + rule, ""},
        {"another kuid", "kuid <kuid:12:2>\nusername \"B\"\n", nullptr,
         "names <kuid:12:2>, not the asset being committed", ""},
        {"kuid garbled", "kuid \"twelve\"\nusername \"B\"\n", nullptr,
         "holds a kuid tag that is not a KUID", ""},
        {"neither kuid nor kind", "some words\n", nullptr,
         "names neither the asset's KUID nor its kind", ""},
        {"binary config only", nullptr, "Chump", "", "Chump"},
        {"binary config beside the stub", stub, "Chump", "", "Chump"},
        {"binary config beside a text of the creator's", "kuid <kuid:12:1>\nusername \"Mine\"\n",
         "Chump", "holds both config.chump and config.txt", ""},
        {"damaged binary config beside a text", "kuid <kuid:12:1>\nkind \"consist\"\n", "",
         "config.chump " + rule, ""},
        {"kind without kuid", "kind \"consist\"\nusername \"Train\"\n", nullptr, "", "Train"},
    };
    const KUID wagon(12, 1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        AssetTable table(folder.Path("inst"));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(SeedFrom(folder, table, WagonScript("one")));
        ASSERT_TRUE(table.OpenForEdit(wagon));
        const std::string copy = "inst/UserData/editing/wagon/";
        folder.WriteFile(copy + "notes.txt", "two");
        std::filesystem::remove(folder.Path(copy + "config.txt"));
        if (c.configText) folder.WriteFile(copy + "config.txt", c.configText);
        if (c.chump && *c.chump) {
            ACSChunkRef config;
            config.SetNamedTagKUID(Kiv::PString("kuid"), wagon);
            config.SetNamedTagString(Kiv::PString("username"), c.chump);
            ASSERT_TRUE(config.SaveToFile("", folder.Path(copy + "config.chump").c_str(), nullptr));
        } else if (c.chump) {
            folder.WriteFile(copy + "config.chump", "ACS$ damaged");
        }

        std::string why;
        const bool committed = table.Commit(wagon, &why);
        EXPECT_EQ(committed, c.why.empty()) << why;
        const std::optional<AssetRecord> record = table.Find(wagon);
        ASSERT_TRUE(record);
        if (committed) {
            const std::string local = "inst/UserData/local/wagon/";
            EXPECT_EQ(folder.ReadFile(local + "notes.txt"), "two");
            EXPECT_EQ(record->name, c.name);
            EXPECT_EQ(record->kuid, wagon);
            EXPECT_EQ(folder.Exists(local + "config.chump"), c.chump != nullptr);
            EXPECT_EQ(folder.Exists(local + "config.txt"), c.chump == nullptr);
            continue;
        }
        EXPECT_EQ(why.rfind("Cannot commit the asset: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(record->editing);
        EXPECT_EQ(folder.ReadFile(copy + "notes.txt"), "two");
        if (c.configText) {
            EXPECT_EQ(folder.ReadFile(copy + "config.txt"), c.configText);
        }
        EXPECT_EQ(folder.ReadFile("inst/UserData/local/wagon/notes.txt"), "one");
        EXPECT_TRUE(folder.Exists("inst/UserData/local/wagon/config.txt"));
        EXPECT_FALSE(folder.Exists("inst/UserData/local/wagon.replaced"));
    }
}

// An asset the daemon creates starts with a stub config.txt; an archive install then writes
// the real config as config.chump and commits. The installed asset is filed by the
// config.chump (its name, category and dependencies), which is its one config.
TEST(AssetTableCommit, ACreatedAssetIsCommittedFromItsBinaryConfigAlone) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    const KUID coach(12, 40, 0);
    ASSERT_EQ(table.Create(coach, "Coach"), coach);
    const std::string copy = "inst/UserData/editing/" + table.Find(coach)->folder + "/";
    EXPECT_EQ(folder.ReadFile(copy + "config.txt"),
              "\xEF\xBB\xBF\r\n"
              "kuid                                    <kuid:12:40>\r\n"
              "username                                \"Coach\"\r\n");
    ACSChunkRef config;
    config.SetNamedTagKUID(Kiv::PString("kuid"), coach);
    config.SetNamedTagString(Kiv::PString("kind"), "traincar");
    config.SetNamedTagString(Kiv::PString("username"), "Coach_mark_2");
    ACSChunkRef needs;
    needs.SetNamedTagKUID(Kiv::PString("0"), KUID(12, 99, 0));
    config.SetNamedSoup(Kiv::PString("kuid-table"), needs);
    ASSERT_TRUE(config.SaveToFile("", folder.Path(copy + "config.chump").c_str(), nullptr));

    std::string why;
    ASSERT_TRUE(table.Commit(coach, &why)) << why;
    const AssetRecord record = *table.Find(coach);
    EXPECT_EQ(record.name, "Coach_mark_2");
    EXPECT_EQ(record.category, "TR;TV");
    EXPECT_EQ(record.dependencies, std::vector<KUID>{KUID(12, 99, 0)});
    EXPECT_NE(record.flags[1] & kFlagMissingDependencies, 0);
    const std::string local = "inst/UserData/local/" + record.folder + "/";
    EXPECT_TRUE(folder.Exists(local + "config.chump"));
    EXPECT_FALSE(folder.Exists(local + "config.txt"));
    EXPECT_EQ(table.Config(coach).GetNamedTag(Kiv::PString("username")).Std(), "Coach_mark_2");
}

// A killed run left an edit copy no record names, holding no config: the next start keeps it
// in the trash under a name of its own, beside (not in place of) the asset's last installed
// copy there.
TEST(AssetTableRecovery, OrphanEditsAreKeptAmongTheEdits) {
    TempFolder folder;
    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(SeedFrom(folder, table, WagonScript("one")));
    ASSERT_TRUE(table.OpenForEdit(KUID(12, 1, 0)));
    folder.WriteFile("inst/UserData/editing/wagon/notes.txt", "edited");
    folder.MakeFolder("inst/UserData/editing/kuid_12_9_0");
    folder.WriteFile("inst/UserData/editing/kuid_12_9_0/work.txt", "work");
    folder.MakeFolder("inst/UserData/trash/kuid_12_9_0");
    folder.WriteFile("inst/UserData/trash/kuid_12_9_0/old.txt", "old");

    EXPECT_EQ(table.RecoverEditingFolders().size(), 1u);
    EXPECT_EQ(folder.ReadFile("inst/UserData/editing/wagon/notes.txt"), "edited");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_9_0-edited.unadopted/work.txt"), "work");
    EXPECT_EQ(folder.ReadFile("inst/UserData/trash/kuid_12_9_0/old.txt"), "old");
    EXPECT_FALSE(folder.Exists("inst/UserData/editing/kuid_12_9_0"));
    EXPECT_TRUE(table.RecoverEditingFolders().empty());
}

} // namespace
