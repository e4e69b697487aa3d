// Settings and keywords changed, and assets and KUIDs made, through the installed tool while
// another program holds the daemon's store past its busy wait: each command names what was
// not stored or made after the daemon's note saying why, fails, and a daemon started again
// finds nothing of it; with the store free the same commands say OK and store. An asset the
// keyword file names that the database does not know is passed over in silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "store_connection.h"
#include "tests/support/asset_install_test_support.h"
#include "tool_process.h"
#include "two_wagons_seed.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::TestConnection;
using e2e::ToolResult;

const std::string kInUse = " is in use by another program (";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class HeldStoreE2E : public testing::Test {
  protected:
    void SetUp() override {
        install_.SetDaemonScript(e2e::kTwoWagonsSeed);
        install_.SetEnv("KAVDAEMON_BUSY_MS", "20");
        // The daemon starts before the store is held: a start would refuse a held store.
        const ToolResult status = install_.Run({"status", "<kuid:12:1>"});
        ASSERT_EQ(status.exitCode, 0) << status.out << status.err;
    }

    fs::path UserData() const { return install_.Root() / "UserData"; }

    // Whether a file of UserData holds the text.
    bool StoreHolds(const std::string& text) const {
        for (const fs::directory_entry& entry : fs::directory_iterator(UserData())) {
            if (entry.is_regular_file() && FileText(entry.path()).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The keywords as a backup made now gives them.
    std::string Keywords() const {
        const ToolResult backup = install_.Run({"backupkeywords"});
        EXPECT_EQ(backup.exitCode, 0) << backup.out;
        return FileText(install_.Root() / "KeywordsBackup.dat");
    }

    Installation install_;
};

// Each command under the held store ends with its own line, after the daemon's note; the
// daemon is then ended, so what it finds at its next start is what the store took.
TEST_F(HeldStoreE2E, SettingsUnderAHeldStoreFailAndStoreNothing) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"registeraccount", "cli user", "clipw"},
         "- <NULL> : Unable to write internet settings.\n"},
        {{"setlanguage", "DE"}, "- <NULL> : Unable to store the language 'de'.\n"},
    };
    {
        TestConnection other(UserData() / "kavtable.db");
        ASSERT_TRUE(other.opened && other.Exec("BEGIN IMMEDIATE"));
        for (const auto& c : cases) {
            const ToolResult held = install_.Run(c.args);
            EXPECT_EQ(held.exitCode, 255) << c.args[0];
            EXPECT_TRUE(EndsWith(held.out, c.error + "OK (2 Errors, 0 Warnings)\n")) << held.out;
            EXPECT_EQ(held.out.rfind("- <NULL> : ", 0), 0u) << held.out;
        }
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_FALSE(StoreHolds("clipw"));
    EXPECT_EQ(install_.Run({"version", "-kivlog"}).out.find("'interfaceGerman.chump'"),
              std::string::npos);

    for (const auto& c : cases) {
        const ToolResult free = install_.Run(c.args);
        EXPECT_EQ(free.out, kNoErrors) << c.args[0];
        EXPECT_EQ(free.exitCode, 0) << c.args[0];
    }
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_TRUE(StoreHolds("clipw"));
    const ToolResult german = install_.Run({"version", "-kivlog"});
    EXPECT_NE(german.out.find("'interfaceGerman.chump'"), std::string::npos) << german.out;
}

// <kuid:12:99> is known to no one: it is passed over in silence, held store or not.
TEST_F(HeldStoreE2E, KeywordsUnderAHeldStoreNameEachAssetAndStoreNothing) {
    install_.WriteFile(
        "KeywordsDump.dat",
        "<kuid:12:1> \"coal dust\"\r\n<kuid:12:99> \"nowhere\"\r\n12:2 \"bins\"\r\n");
    const std::string head = "\xEF\xBB\xBF\r\n";
    const std::string before = Keywords();
    ASSERT_EQ(before, head + "<kuid:12:1>" + std::string(29, ' ') + "\"old\"\r\n" + "<kuid:12:2>" +
                          std::string(29, ' ') + "\r\n");
    {
        TestConnection other(UserData() / "kavtable.db");
        ASSERT_TRUE(other.opened && other.Exec("BEGIN IMMEDIATE"));
        const ToolResult held = install_.Run({"importkeywords"});
        EXPECT_EQ(held.exitCode, 255);
        const size_t first = held.out.find("- <kuid:12:1> : Unable to set the asset's keywords.\n");
        const size_t second =
            held.out.find("- <kuid:12:2> : Unable to set the asset's keywords.\n");
        EXPECT_NE(first, std::string::npos) << held.out;
        EXPECT_NE(second, std::string::npos) << held.out;
        EXPECT_LT(first, second) << held.out;
        EXPECT_EQ(held.out.find("12:99"), std::string::npos) << held.out;
        EXPECT_TRUE(EndsWith(held.out, "OK (4 Errors, 0 Warnings)\n")) << held.out;
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_EQ(Keywords(), before);

    const ToolResult free = install_.Run({"importkeywords"});
    EXPECT_EQ(free.out, kNoErrors);
    EXPECT_EQ(free.exitCode, 0);
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_EQ(Keywords(), head + "<kuid:12:1>" + std::string(29, ' ') + "\"coal dust\"\r\n" +
                              "<kuid:12:2>" + std::string(29, ' ') + "\"bins\"\r\n");
}

// Consists, an archive's assets and a new KUID under the held store: each line the daemon
// refused with comes first, in its words, and the command's own line names what was not
// made after it; nothing was made, and with the store free the same commands make it.
TEST_F(HeldStoreE2E, AssetsAndKuidsMadeUnderAHeldStoreFailWithTheDaemonsCause) {
    const fs::path files = install_.FilesFolder();
    std::string list;
    for (int t : {0, 1}) {
        list += "train-" + std::to_string(t) + "\r\n{\r\n  name \"Coal " + std::to_string(t) +
                "\"\r\n  list\r\n  {\r\n    car-0 <kuid:12:1>\r\n  }\r\n}\r\n";
    }
    e2e::WriteFile(files / "consists.txt", list);
    ACSChunkRef shed = install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"a.txt", "roof"}});
    ASSERT_EQ(install_test::SaveArchive((files / "delivery.cdp").string(), {shed}), "");
    const std::vector<std::string> consists = {"importconsists", "consists.txt"};
    const std::vector<std::string> delivery = {"fpxparse", (files / "delivery.cdp").string()};
    {
        TestConnection other(UserData() / "kavtable.db");
        ASSERT_TRUE(other.opened && other.Exec("BEGIN IMMEDIATE"));
        ToolResult held = install_.Run(consists, files);
        EXPECT_EQ(held.exitCode, 255);
        std::string expected;
        for (int t : {0, 1}) {
            const size_t refused = held.out.find(kInUse, expected.size());
            ASSERT_NE(refused, std::string::npos) << held.out;
            const std::string line = "- <NULL> : The consist \"Coal " + std::to_string(t) +
                                     "\" was not made: the database made no asset for it.\n";
            const size_t named = held.out.find(line, refused);
            ASSERT_NE(named, std::string::npos) << held.out;
            expected = held.out.substr(0, named + line.size());
        }
        EXPECT_EQ(held.out, expected + "OK (4 Errors, 0 Warnings)\n");

        held = install_.Run(delivery);
        EXPECT_EQ(held.exitCode, 255);
        const size_t refused = held.out.find(kInUse);
        EXPECT_LT(refused, held.out.find("Cannot open <kuid:1000:1> for writing.")) << held.out;

        held = install_.Run({"generatekuid"});
        EXPECT_EQ(held.exitCode, 255);
        EXPECT_EQ(held.out.rfind("<KUID2:-1:4294967295:127>\n- <NULL> : ", 0), 0u) << held.out;
        EXPECT_NE(held.out.find(kInUse), std::string::npos) << held.out;
        EXPECT_TRUE(EndsWith(held.out, "OK (1 Errors, 0 Warnings)\n")) << held.out;
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    ASSERT_TRUE(install_.StopDaemon());
    EXPECT_EQ(install_.Run({"searchbycategory", "CN"}).exitCode, 255);
    EXPECT_EQ(install_.Run({"status", "<kuid:1000:1>"}).exitCode, 255);

    ToolResult free = install_.Run(consists, files);
    EXPECT_EQ(free.out, kNoErrors);
    EXPECT_EQ(free.exitCode, 0);
    EXPECT_EQ(install_.Run(delivery).exitCode, 0);
    free = install_.Run({"generatekuid"});
    EXPECT_EQ(free.out.rfind("<KUID2:12:", 0), 0u) << free.out;
    EXPECT_TRUE(EndsWith(free.out, kNoErrors)) << free.out;
    ASSERT_TRUE(install_.StopDaemon());
    const ToolResult found = install_.Run({"searchbycategory", "CN"});
    EXPECT_EQ(found.out.substr(0, found.out.find('\n')),
              "+ 2 : assets matching the specified criteria");
    EXPECT_EQ(install_.Run({"status", "<kuid:1000:1>"}).exitCode, 0);
}

} // namespace
