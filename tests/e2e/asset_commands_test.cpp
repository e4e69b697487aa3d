// The asset commands as processes of the installed tool against its own stand-in daemon,
// seeded with two local assets: status through an edit cycle, an unknown asset, new KUIDs,
// the build list, a category search, CDP archives, the stored language, the private files
// of the account, and the printed form of an unknown word.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

// Filed as "BD;IND;NACT" (the coal shed's class code) and "SY;SCEN" (BIN is a class code of
// industries, so the bin takes its kind's category).
const char kSeed[] = R"(localuser
{
  user 12
  next 100
}
builds "3.5"
assets
{
  0
  {
    folder "coal_shed"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Coal shed"
      category-class "BI"
    }
  }
  1
  {
    folder "bin"
    config
    {
      kuid <kuid:12:2>
      kind "scenery"
      username "Bin"
      category-class "BIN"
    }
  }
}
)";

const std::string kOneError = "OK (1 Errors, 0 Warnings)\n";

class AssetCommandsE2E : public testing::Test {
  protected:
    void SetUp() override { install_.SetDaemonScript(kSeed); }

    // Runs the tool and expects it to finish by itself with empty standard error.
    ToolResult Run(const std::vector<std::string>& args) {
        const ToolResult result = install_.Run(args);
        EXPECT_FALSE(result.timedOut) << args[0];
        EXPECT_EQ(result.err, "") << args[0];
        return result;
    }

    Installation install_;
};

// Opening for edit sets E, committing clears it and marks the asset locally modified.
TEST_F(AssetCommandsE2E, StatusFollowsTheEditCycle) {
    struct {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    } steps[] = {
        {{"status", "<kuid:12:1>"},
         "+ <kuid:12:1> : eIadlmf : BD;IND;NACT : Coal shed\n" + kNoErrors,
         0},
        {{"status", "<KUID:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError, 255},
        {{"status", "12:1"}, "- <NULL> : Unknown AssetID.\n" + kOneError, 255},
        {{"edit", "<kuid:12:1>"}, "", 0},
        {{"status", "<kuid:12:1>"},
         "+ <kuid:12:1> : EIadlmf : BD;IND;NACT : Coal shed\n" + kNoErrors,
         0},
        {{"commit", "<kuid:12:1>"}, kNoErrors, 0},
        {{"status", "<kuid:12:1>"},
         "+ <kuid:12:1> : eIadLmf : BD;IND;NACT : Coal shed\n" + kNoErrors,
         0},
    };
    for (const auto& step : steps) {
        const ToolResult result = Run(step.args);
        EXPECT_EQ(result.exitCode, step.exitCode) << step.args[0] << " " << step.args[1];
        if (step.args[0] != "edit") {
            EXPECT_EQ(result.out, step.out) << step.args[0] << " " << step.args[1];
            continue;
        }
        // "+ <kuid:12:1> : <the edit copy's folder>", then the counts line.
        const std::string prefix = "+ <kuid:12:1> : ";
        ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out;
        const std::string folder =
            result.out.substr(prefix.size(), result.out.find('\n') - prefix.size());
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(result.out.substr(result.out.find('\n') + 1), kNoErrors);
    }
}

// The link dropped during the commit: the tool cannot know whether the daemon committed,
// says so and names the command that tells; a later status answers it.
TEST_F(AssetCommandsE2E, ACommitWhoseLinkIsLostPointsAtStatus) {
    install_.SetDaemonScript(std::string(kSeed) +
                             "requests\n{\n  0\n  {\n    request 34\n    fault \"drop-link\"\n"
                             "    times 1\n  }\n}\n");
    ASSERT_EQ(Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    const ToolResult commit = install_.Run({"commit", "<kuid:12:1>"});
    EXPECT_EQ(commit.exitCode, 255);
    const std::string said =
        "- <kuid:12:1> : The connection to the asset database was lost during "
        "the commit; \"status <kuid:12:1>\" shows whether the commit went through.\n";
    EXPECT_NE(commit.out.find(said), std::string::npos) << commit.out;
    const ToolResult status = Run({"status", "<kuid:12:1>"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out.rfind("+ <kuid:12:1> : ", 0), 0u) << status.out;
}

// Every command that fails because the link lost its request says so, in its own words or
// the dispatcher's line, never under an empty log or with a cause that is not the one: the
// daemon drops the link instead of answering the command's first request of that id.
TEST_F(AssetCommandsE2E, EveryCommandWhoseLinkIsLostSaysSo) {
    const std::string lost = "The connection to the asset database was lost during ";
    const std::string answered = ", before the daemon answered.\n";
    const std::string archiveLost = "- <kuid:12:1> : The connection to the asset database was "
                                    "lost before the asset was archived; no archive was "
                                    "written.\n";
    const struct {
        std::vector<std::string> args;
        int request;
        bool edited; // the asset is open for editing first
        std::string out;
    } cases[] = {
        {{"revert", "<kuid:12:1>"},
         33,
         true,
         "- <kuid:12:1> : " + lost + "revert" + answered + kOneError},
        {{"delete", "<kuid:12:1>"},
         36,
         false,
         "- <kuid:12:1> : " + lost + "delete" + answered + kOneError},
        {{"status", "<kuid:12:1>"},
         21,
         false,
         "- <kuid:12:1> : " + lost + "status" + answered + kOneError},
        {{"edit", "<kuid:12:1>"},
         30,
         false,
         "- <kuid:12:1> : " + lost + "edit" + answered + kOneError},
        {{"printconfig", "<kuid:12:1>"},
         20,
         false,
         "- <kuid:12:1> : " + lost + "printconfig" + answered + kOneError},
        {{"generatekuid"},
         58,
         false,
         "<KUID2:-1:4294967295:127>\n- <NULL> : " + lost + "generatekuid" + answered + kOneError},
        {{"validate", "<kuid:12:1>"},
         38,
         false,
         "- <kuid:12:1> : The asset was not validated: the connection to the asset database "
         "was lost.\n" +
             kOneError},
        {{"createcdp", "lost.cdp", "<kuid:12:1>"}, 21, false, archiveLost + kOneError},
        {{"createcdp", "lost.cdp", "<kuid:12:1>"}, 48, false, archiveLost + kOneError},
    };
    for (const auto& c : cases) {
        Installation install;
        install.SetDaemonScript(std::string(kSeed) + "requests\n{\n  0\n  {\n    request " +
                                std::to_string(c.request) +
                                "\n    fault \"drop-link\"\n    times 1\n  }\n}\n");
        if (c.edited) {
            ASSERT_EQ(install.Run({"edit", "<kuid:12:1>"}).exitCode, 0) << c.args[0];
        }
        const ToolResult result = install.Run(c.args);
        EXPECT_EQ(result.out, c.out) << c.args[0] << " " << c.request;
        EXPECT_EQ(result.exitCode, 255) << c.args[0];
        EXPECT_FALSE(fs::exists(install.Root() / "lost.cdp"));
    }
}

TEST_F(AssetCommandsE2E, NewKuidsBuildListAndCategorySearch) {
    ToolResult result = Run({"generatekuid"});
    EXPECT_EQ(result.out, "<KUID2:12:100:0>\n" + kNoErrors);
    EXPECT_EQ(result.exitCode, 0);

    const fs::path list = install_.FilesFolder() / "Builds.txt";
    result = Run({"listbuilds", list.string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(FileText(list), "3.5\r\n");

    const fs::path missing = install_.FilesFolder() / "missing" / "builds.txt";
    result = Run({"listbuilds", missing.string()});
    EXPECT_EQ(result.out, "- <NULL> : Failed to open output file.\n; <NULL> : cannot write " +
                              missing.string() + ": No such file or directory\n" + kOneError);
    EXPECT_EQ(result.exitCode, 255);

    result = Run({"searchbycategory", "bd"});
    EXPECT_EQ(result.out, "+ 1 : assets matching the specified criteria\n"
                          "+ #0 : <kuid:12:1>\n" +
                              kNoErrors);
    EXPECT_EQ(result.exitCode, 0);

    result = Run({"searchbycategory", "-a", "MESH"});
    EXPECT_EQ(result.out, "- <NULL> : No assets match the specified criteria.\n" + kOneError);
    EXPECT_EQ(result.exitCode, 255);
}

// An archive is written only when every asset could go in; without assets it is empty.
TEST_F(AssetCommandsE2E, CreateCDPRefusesAnAssetThatIsNotLocal) {
    const fs::path empty = install_.FilesFolder() / "Empty.cdp";
    ToolResult result = Run({"createcdp", empty.string()});
    EXPECT_EQ(result.out, kNoErrors);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(FileText(empty).substr(0, 4), "ACS$");

    const fs::path refused = install_.FilesFolder() / "refused.cdp";
    result = Run({"createcdp", refused.string(), "<kuid:12:9>", "<kuid:12:1>"});
    EXPECT_EQ(result.out, "- <kuid:12:9> : Asset is not local.\n" + kOneError);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(fs::exists(refused));
}

// An archive that cannot be written keeps the archive's own line and says why on the line
// after it, one failure counted once; an old archive in its place stays as it was.
TEST_F(AssetCommandsE2E, CreateCDPThatCannotWriteSaysWhy) {
    const struct {
        fs::path output;
        const char* reason;
    } cases[] = {
        {install_.FilesFolder() / "missing" / "out.cdp", "No such file or directory"},
        {install_.FilesFolder() / (std::string(300, 'n') + ".cdp"), "File name too long"},
    };
    for (const auto& c : cases) {
        const ToolResult result = install_.Run({"createcdp", c.output.string(), "<kuid:12:1>"});
        EXPECT_EQ(result.exitCode, 255) << c.reason;
        EXPECT_EQ(result.out,
                  "- <NULL> : Unable to write archive file. Needs to be .cdp file extension\n"
                  "; <NULL> : cannot write " +
                      c.output.string() + ": " + c.reason + "\n" + kOneError);
        EXPECT_EQ(result.err, "");
    }
}

// The language is read at start-up: the next run looks for the French interface text.
TEST_F(AssetCommandsE2E, SetLanguageTakesEffectAtTheNextStart) {
    ToolResult result = Run({"setlanguage", "FR"});
    EXPECT_EQ(result.out, kNoErrors);
    EXPECT_EQ(result.exitCode, 0);
    result = Run({"version", "-kivlog"});
    EXPECT_NE(result.out.find("'interfaceFrench.chump'"), std::string::npos) << result.out;
    // Only English text ships: French messages fall back to it, never to the bare key.
    result = Run({"fpxparse", "/no/such/delivery.cdp"});
    EXPECT_EQ(result.out, "- <NULL> : Cannot read the archive /no/such/delivery.cdp.\n"
                          "; <NULL> : cannot read /no/such/delivery.cdp: No such file or "
                          "directory\n" +
                              kOneError);
}

// The account's password is in the daemon's table (and its journal): no one but the owner
// may read those files, also after the daemon has ended and written the table whole.
TEST_F(AssetCommandsE2E, TheFilesHoldingTheAccountAreTheOwnersAlone) {
    const ToolResult result = Run({"registeraccount", "ann", "s3cret-word"});
    EXPECT_EQ(result.out, kNoErrors);
    EXPECT_EQ(result.exitCode, 0);
    for (int pass = 0; pass < 2; ++pass) {
        int holding = 0;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(install_.Root() / "UserData")) {
            if (!entry.is_regular_file() ||
                FileText(entry.path()).find("s3cret-word") == std::string::npos)
                continue;
            ++holding;
            EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
                << entry.path();
        }
        EXPECT_GT(holding, 0) << pass;
        ASSERT_TRUE(install_.StopDaemon());
    }
}

// The message ends with a line feed, so its printed line is followed by an empty one.
TEST_F(AssetCommandsE2E, UnknownWordIsAnsweredWithTheInvalidArgumentError) {
    const ToolResult result = Run({"frobnicate"});
    EXPECT_EQ(result.out,
              "- <NULL> : Invalid argument, please check the help for the list of valid argument\n"
              "\n" +
                  kOneError);
    EXPECT_EQ(result.exitCode, 255);
}

} // namespace
