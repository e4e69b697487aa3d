// A store put back from a backup, through the real tool and daemon, as README.md walks it:
// the asset installed after the backup stays the asset, its earlier copy stays in the trash,
// keywords the database was given outlive the repair that brings a deleted asset back and
// follow the one keyword rule when the start takes the copy installed last, and
// an edit copy the start cannot adopt is kept under a name of its own that no repair trims.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asset_copies.h"
#include "backed_up_keywords.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const std::string kRepaired =
    "Repairing asset database (this may take some time)\nOK (0 Errors, 0 Warnings)\n";

// A folder of the asset kuid named name, to install from, with a notes file; its config
// gives the keywords given, when any.
fs::path AssetSource(const Installation& install, const std::string& kuid, const std::string& name,
                     const std::string& keywords = "") {
    const fs::path folder = install.FilesFolder() / name / "asset";
    e2e::WriteFile(folder / "config.txt",
                   "kuid " + kuid + "\nkind \"scenery\"\nusername \"" + name + "\"\n" +
                       (keywords.empty() ? "" : "category-keyword \"" + keywords + "\"\n"));
    e2e::WriteFile(folder / "notes.txt", name);
    return folder.parent_path();
}

// The store copied aside while no daemon runs, and put back the same way, as a user backs up
// and restores UserData/kavtable.db (its log and index are not there once the daemon ended).
class StoreBackup {
  public:
    explicit StoreBackup(Installation& install) : install_(install) {
        EXPECT_EQ(install_.Run({"closekavdaemon"}).exitCode, 0);
        fs::copy_file(Store(), Copy());
    }
    void PutBack() {
        EXPECT_EQ(install_.Run({"closekavdaemon"}).exitCode, 0);
        for (const char* ending : {"", "-wal", "-shm"})
            fs::remove(Store().string() + ending);
        fs::copy_file(Copy(), Store());
    }

  private:
    fs::path Store() const { return install_.UserData("kavtable.db"); }
    fs::path Copy() const { return install_.FilesFolder() / "kavtable.backup"; }
    Installation& install_;
};

// Version A installed, the store backed up, version B installed over A (into a folder of
// its own), the backup put back: B stays the asset, printconfig reads it, the repair finds
// nothing to mend, and A stays in the trash.
TEST(RestoredStoreE2E, TheCopyInstalledLastStaysTheAsset) {
    Installation install;
    const std::string kuid = "<kuid:414100:7702>";
    ASSERT_EQ(install.Run({"installfrompath", AssetSource(install, kuid, "A").string()}).out,
              "+ " + kuid + " : Installed.\n" + kNoErrors);
    StoreBackup backup(install);
    ASSERT_EQ(install.Run({"installfrompath", AssetSource(install, kuid, "B").string()}).exitCode,
              0);
    backup.PutBack();

    const ToolResult status = install.Run({"status", kuid});
    EXPECT_NE(status.out.find(" : B\n"), std::string::npos) << status.out;
    const ToolResult printed = install.Run({"printconfig", kuid});
    EXPECT_EQ(printed.exitCode, 0) << printed.out;
    EXPECT_NE(printed.out.find("\"B\""), std::string::npos) << printed.out;
    EXPECT_EQ(install.Run({"repairdatabase"}).out, kRepaired);
    EXPECT_EQ(e2e::ReadText(install.UserData("local/kuid_414100_7702_0_2/notes.txt")), "B");
    EXPECT_EQ(e2e::ReadText(install.UserData("trash/kuid_414100_7702_0/notes.txt")), "A");
    const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
    EXPECT_NE(log.find(install.UserData("local/kuid_414100_7702_0_2").string() +
                       " named by no asset holds " + kuid),
              std::string::npos)
        << log;
}

// A keyword given with importkeywords, the store backed up, the asset deleted and the backup
// put back, as README.md walks it: the record still holds the keyword, and the repair that
// brings the asset back from the trash keeps it, whether the copy's config gives no keywords
// or the very keywords it gave when installed, and says the copy changed nothing of the
// record.
TEST(RestoredStoreE2E, TheRepairOfAPutBackStoreKeepsImportedKeywords) {
    for (const char* keywords : {"", "brick;box"}) {
        SCOPED_TRACE(keywords);
        Installation install;
        const std::string kuid = "<kuid:414100:7702>";
        ASSERT_EQ(
            install.Run({"installfrompath", AssetSource(install, kuid, "Kept", keywords).string()})
                .out,
            "+ " + kuid + " : Installed.\n" + kNoErrors);
        install.WriteFile("KeywordsDump.dat", kuid + " \"rkw7702\"\r\n");
        ASSERT_EQ(install.Run({"importkeywords"}).out, kNoErrors);
        StoreBackup backup(install);
        ASSERT_EQ(install.Run({"delete", kuid}).exitCode, 0);
        backup.PutBack();
        ASSERT_EQ(e2e::BackedUpKeywords(install, kuid), "rkw7702");

        EXPECT_EQ(install.Run({"repairdatabase"}).out,
                  "Repairing asset database (this may take some time)\n! " + kuid +
                      " : The asset's folder " +
                      install.UserData("local/kuid_414100_7702_0").string() +
                      " was missing: an earlier copy of the asset came back from " +
                      install.UserData("trash/kuid_414100_7702_0").string() +
                      "; the asset's record already matched that copy.\nOK (0 Errors, 1 "
                      "Warnings)\n");
        EXPECT_EQ(e2e::ReadText(install.UserData("local/kuid_414100_7702_0/notes.txt")), "Kept");
        EXPECT_EQ(e2e::BackedUpKeywords(install, kuid), "rkw7702");
    }
}

// The asset installed with keywords of its config, a keyword given with importkeywords, the
// store backed up, and a new version installed over the asset into a folder of its own: with
// the backup put back, the start takes that folder for the record. When its config gives the
// keywords the first gave, the given keyword stays; when it gives others, those take its place
// and the start's log names the keyword that gave way.
TEST(RestoredStoreE2E, TheStartTakingTheCopyInstalledLastFollowsTheKeywordRule) {
    for (const char* keywords : {"brick;box", "brick;crate"}) {
        SCOPED_TRACE(keywords);
        Installation install;
        const std::string kuid = "<kuid:414100:7702>";
        ASSERT_EQ(
            install.Run({"installfrompath", AssetSource(install, kuid, "A", "brick;box").string()})
                .exitCode,
            0);
        install.WriteFile("KeywordsDump.dat", kuid + " \"rkw7702\"\r\n");
        ASSERT_EQ(install.Run({"importkeywords"}).out, kNoErrors);
        StoreBackup backup(install);
        ASSERT_EQ(
            install.Run({"installfrompath", AssetSource(install, kuid, "B", keywords).string()})
                .exitCode,
            0);
        backup.PutBack();

        const bool same = std::string(keywords) == "brick;box";
        EXPECT_EQ(e2e::BackedUpKeywords(install, kuid), same ? "rkw7702" : keywords);
        const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
        const std::string line =
            kuid + " \"B\": The keywords \"rkw7702\", which the database was given "
                   "(importkeywords), gave way to those of the asset's config, \"brick;crate\", "
                   "which differ from those it gave before (\"brick;box\").\n";
        EXPECT_EQ(log.find(line) != std::string::npos, !same) << log;
        EXPECT_NE(log.find(install.UserData("local/kuid_414100_7702_0_2").string() +
                           " named by no asset holds " + kuid),
                  std::string::npos)
            << log;
    }
}

// The edits of a deletion are kept in the trash; the asset is installed again, the store
// backed up, and an edit begun whose config has lost its kuid line. With the backup put back,
// the start cannot adopt that edit copy: it is kept under a name of its own, and the repair's
// trim keeps both it and the earlier edits.
TEST(RestoredStoreE2E, AnEditCopyTheStartCannotAdoptOutlivesTheRepair) {
    Installation install;
    const std::string kuid = "<kuid:414100:7703>";
    const fs::path source = AssetSource(install, kuid, "Shed");
    const fs::path copy = install.UserData("editing/kuid_414100_7703_0");
    ASSERT_EQ(install.Run({"installfrompath", source.string()}).exitCode, 0);
    ASSERT_EQ(install.Run({"edit", kuid}).exitCode, 0);
    e2e::WriteFile(copy / "old.txt", "earlier edits");
    ASSERT_EQ(install.Run({"delete", kuid}).exitCode, 0);
    ASSERT_EQ(install.Run({"installfrompath", source.string()}).exitCode, 0);
    StoreBackup backup(install);
    ASSERT_EQ(install.Run({"edit", kuid}).exitCode, 0);
    e2e::WriteFile(copy / "new.txt", "latest edits");
    e2e::WriteFile(copy / "config.txt", "kind \"scenery\"\nusername \"Shed\"\n");
    backup.PutBack();

    EXPECT_EQ(install.Run({"status", kuid}).exitCode, 0);
    EXPECT_EQ(install.Run({"repairdatabase"}).out, kRepaired);
    const fs::path unadopted = install.UserData("trash/kuid_414100_7703_0-edited.unadopted");
    EXPECT_EQ(e2e::ReadText(unadopted / "new.txt"), "latest edits");
    EXPECT_EQ(e2e::ReadText(install.UserData("trash/kuid_414100_7703_0-edited/old.txt")),
              "earlier edits");
    const std::string log = e2e::ReadText(install.UserData("kavdaemon.log"));
    EXPECT_NE(log.find("kept as " + unadopted.string()), std::string::npos) << log;
}

} // namespace
