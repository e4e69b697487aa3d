// The one keyword rule: keywords the database was given (importkeywords) stay when a record
// takes a config whose keywords are those its asset's config gave before, and give way, with a
// warning that names them, when the config's own changed. The install over the asset, the
// commit, the repair's put-back and the start's taking of a folder all follow it and store
// what the config gave; a record of an earlier store, which kept no config keywords, compares
// with its installed folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/assets/keyword_rule.h"
#include "tests/daemon/support/wagon_steps.h"
#include "tests/daemon/support/wagon_table.h"

namespace {

using daemon_test::kWagon;
using daemon_test::RestartAndRepair;
using daemon_test::Stored;
using daemon_test::StorePath;
using daemon_test::WagonTable;

const std::string kGaveWay = "The keywords \"rkw7702\", which the database was given "
                             "(importkeywords), gave way to those of the asset's config, ";

TEST(KeywordRule, GivenKeywordsStayUnlessTheConfigsOwnChange) {
    const struct {
        const char* what;
        const char* held;
        std::optional<std::string> before;
        const char* now;
        const char* keywords;
        std::string warning;
    } cases[] = {
        {"the config's unchanged", "rkw7702", "brick;box", "brick;box", "rkw7702", ""},
        {"the config's changed", "rkw7702", "brick;box", "brick;crate", "brick;crate",
         kGaveWay + "\"brick;crate\", which differ from those it gave before (\"brick;box\")."},
        {"none given", "brick;box", "brick;box", "brick;crate", "brick;crate", ""},
        {"a given keyword the config now gives", "rkw7702;coal", "", "coal;RKW7702", "coal;RKW7702",
         ""},
        {"tokens trimmed, in any case, named once", " Brick; rkw7702 ,box;rkw7702", "brick;box",
         "BOX;crate", "BOX;crate",
         kGaveWay + "\"BOX;crate\", which differ from those it gave before (\"brick;box\")."},
        {"the config gives none now", "rkw7702", "brick;box", "", "",
         "The keywords \"rkw7702\", which the database was given (importkeywords), gave way: the "
         "asset's config gives no keywords, where it gave \"brick;box\" before."},
        {"the config gave none before", "rkw7702", "", "coal", "coal",
         kGaveWay + "\"coal\", where it gave none before."},
        {"what the config gave before is not known", "rkw7702", std::nullopt, "coal", "rkw7702",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssetRecord record;
        record.keywords = c.now;
        record.configKeywords = c.now;
        EXPECT_EQ(FollowConfigKeywords(c.held, c.before, record), c.warning);
        EXPECT_EQ(record.keywords, c.keywords);
        EXPECT_EQ(record.configKeywords, c.now);
    }
}

std::string WagonConfig(const std::string& keywords) {
    return "kuid <kuid:12:1>\ncategory-keyword \"" + keywords + "\"\n";
}

// Each way a record takes a config: the wagon's record takes one whose keywords are those
// given, and answers what the change said.
using TakeConfig = std::function<std::vector<std::string>(WagonTable&, const std::string&)>;

std::vector<std::string> InstallOver(WagonTable& wagon, const std::string& keywords) {
    wagon.folder.MakeFolder("staged");
    wagon.folder.WriteFile("staged/config.txt", WagonConfig(keywords));
    std::string error;
    AssetWarnings warnings;
    EXPECT_TRUE(wagon.table.Install(wagon.folder.Path("staged"), "kuid_12_1_0", true, nullptr,
                                    error, &warnings))
        << error;
    std::vector<std::string> said;
    for (const AssetWarning& warning : warnings)
        said.push_back(warning.text);
    return said;
}

std::vector<std::string> Commit(WagonTable& wagon, const std::string& keywords) {
    EXPECT_TRUE(wagon.table.OpenForEdit(kWagon));
    wagon.folder.WriteFile(WagonTable::UserData("editing/wagon/config.txt"), WagonConfig(keywords));
    std::string why;
    AssetWarnings warnings;
    EXPECT_TRUE(wagon.table.Commit(kWagon, &why, &warnings)) << why;
    std::vector<std::string> said;
    for (const AssetWarning& warning : warnings)
        said.push_back(warning.text);
    return said;
}

// The store put back from before a deletion: the installed folder is in the trash.
std::vector<std::string> PutBack(WagonTable& wagon, const std::string& keywords) {
    wagon.Rename("local/wagon", "trash/kuid_12_1_0");
    wagon.folder.WriteFile(WagonTable::UserData("trash/kuid_12_1_0/config.txt"),
                           WagonConfig(keywords));
    std::vector<std::string> said;
    for (const AssetTable::Repair& repair : wagon.table.RepairFolders()) {
        EXPECT_FALSE(repair.failed) << repair.text;
        said.push_back(repair.text);
    }
    EXPECT_FALSE(said.empty());
    if (!said.empty()) said.erase(said.begin()); // the folder's return
    return said;
}

// The store put back from before the asset was installed again into a folder of another name.
std::vector<std::string> StartTakes(WagonTable& wagon, const std::string& keywords) {
    wagon.Rename("local/wagon", "trash/kuid_12_1_0");
    wagon.MakeCopy("local/wagon_2", "two", "-");
    wagon.folder.WriteFile(WagonTable::UserData("local/wagon_2/config.txt"), WagonConfig(keywords));
    std::vector<std::string> said;
    RestartAndRepair(wagon, &said);
    EXPECT_NE(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) {
                                return line.find(" is missing: the asset takes it") !=
                                       std::string::npos;
                            }),
              0);
    said.erase(std::remove_if(
                   said.begin(), said.end(),
                   [](const std::string& line) { return line.find("<kuid:12:1> \"\": ") != 0; }),
               said.end());
    return said;
}

// The wagon's config gave "brick;box" and the database was given "rkw7702". A config that
// gives "brick;box" again leaves rkw7702; one that gives "brick;crate" takes its place, and the
// change names rkw7702 once. Either way the store keeps what the config gave.
TEST(KeywordRule, EveryWayARecordTakesAConfigFollowsTheRule) {
    const struct {
        const char* what;
        TakeConfig take;
        const char* prefix; // before the warning in what the change said
    } ways[] = {
        {"an install over the asset", InstallOver, ""},
        {"a commit", Commit, ""},
        {"the repair's put-back", PutBack, ""},
        {"the start's taking", StartTakes, "<kuid:12:1> \"\": "},
    };
    const std::string changed =
        kGaveWay + "\"brick;crate\", which differ from those it gave before (\"brick;box\").";
    for (const auto& way : ways) {
        for (const char* keywords : {"brick;box", "brick;crate"}) {
            SCOPED_TRACE(std::string(way.what) + ", " + keywords);
            WagonTable wagon("category-keyword \"brick;box\"");
            ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "rkw7702"));
            const std::vector<std::string> said = way.take(wagon, keywords);
            const bool same = std::string(keywords) == "brick;box";
            EXPECT_EQ(said, same ? std::vector<std::string>{}
                                 : std::vector<std::string>{way.prefix + changed});
            const TableContents stored = Stored(wagon);
            ASSERT_EQ(stored.records.size(), 1u);
            EXPECT_EQ(stored.records[0].keywords, same ? "rkw7702" : keywords);
            EXPECT_EQ(stored.records[0].configKeywords, keywords);
        }
    }
}

// The store as an earlier daemon kept it, at schema version 3: no config keywords.
void MakeEarlierStore(const WagonTable& wagon) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath(wagon).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE config_keywords; PRAGMA user_version = 3", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A record of an earlier store compares a new config's keywords with its installed folder's,
// the config it took; with that folder missing, what the config gave is not known and the
// record's keywords stay. Once the record takes a config, the store keeps its keywords.
TEST(KeywordRule, ARecordOfAnEarlierStoreComparesWithItsInstalledFolder) {
    for (const char* keywords : {"brick;box", "brick;crate"}) {
        SCOPED_TRACE(keywords);
        WagonTable wagon("category-keyword \"brick;box\"");
        ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "rkw7702"));
        ASSERT_NO_FATAL_FAILURE(MakeEarlierStore(wagon));
        AssetTable table(wagon.folder.Path("inst"));
        std::string error;
        ASSERT_TRUE(table.Open(error)) << error;
        EXPECT_EQ(table.Find(kWagon)->configKeywords, std::nullopt);
        wagon.folder.MakeFolder("staged");
        wagon.folder.WriteFile("staged/config.txt", WagonConfig(keywords));
        AssetWarnings warnings;
        ASSERT_TRUE(table.Install(wagon.folder.Path("staged"), "kuid_12_1_0", true, nullptr, error,
                                  &warnings))
            << error;
        const bool same = std::string(keywords) == "brick;box";
        EXPECT_EQ(warnings.size(), same ? 0u : 1u);
        const TableContents stored = Stored(wagon);
        EXPECT_EQ(stored.records[0].keywords, same ? "rkw7702" : keywords);
        EXPECT_EQ(stored.records[0].configKeywords, keywords);
    }

    WagonTable wagon("category-keyword \"brick;box\"");
    ASSERT_TRUE(wagon.table.SetKeywords(kWagon, "rkw7702"));
    ASSERT_NO_FATAL_FAILURE(MakeEarlierStore(wagon));
    wagon.Rename("local/wagon", "trash/kuid_12_1_0");
    wagon.folder.WriteFile(WagonTable::UserData("trash/kuid_12_1_0/config.txt"),
                           WagonConfig("coal"));
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_EQ(table.RepairFolders().size(), 1u);
    EXPECT_EQ(table.Find(kWagon)->keywords, "rkw7702");
    EXPECT_EQ(Stored(wagon).records[0].configKeywords, "coal");
}

} // namespace
