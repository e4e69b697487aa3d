// One rule for what an asset folder may hold, end to end: a commit of an edit copy and an
// install of a folder refuse a linked config, and a creator's config.txt beside a
// config.chump, in the same words, and neither changes the installed asset. An edit copy
// that is itself a link is refused and nothing moves; a file with another name outside the
// folder is copied by both, so the installed asset shares no file with a folder outside it,
// a file the daemon cannot read is refused by both, by name, and so is a folder nested
// deeper than an archive holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "asset_copies.h"
#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"
#include "support/other_user.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

const char kFolderRuleShed[] = "<kuid:414100:3501>";
const std::string kFolderRuleShedConfig =
    std::string("kuid ") + kFolderRuleShed +
    "\nkind \"scenery\"\nusername \"Shed\"\nkodrin-build 3.3\n";

const std::string kLinkRefusal =
    " holds the link config.txt: an asset folder holds only folders and plain files; put a "
    "copy of what it names in its place, or remove it.\n";
const std::string kBothRefusal =
    " holds both config.chump and config.txt: config.chump is the asset's config and "
    "config.txt would lie beside it unread; remove the one that is not the config.\n";

ToolResult InstallFolder(const Installation& install, const fs::path& asset) {
    return install.Run({"installfrompath", asset.parent_path().string()});
}

fs::path Edit(const Installation& install) {
    const ToolResult edit = install.Run({"edit", kFolderRuleShed});
    const std::string prefix = std::string("+ ") + kFolderRuleShed + " : ";
    EXPECT_EQ(edit.out.rfind(prefix, 0), 0u) << edit.out;
    return edit.out.substr(prefix.size(), edit.out.find('\n') - prefix.size());
}

void WriteChump(const fs::path& file, const char* name) {
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", KUID(414100, 3501, 0));
    config.SetNamedTagString("kind", "scenery");
    config.SetNamedTagString("username", name);
    config.SetNamedTagFloat("kodrin-build", 3.3f);
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(config.SaveToFile("", file.c_str(), "chump"));
}

// The error line of a refusal: "- <NULL> : <lead><folder><rest>" with rest as given.
void ExpectRefusal(const ToolResult& result, const std::string& lead, const fs::path& folder,
                   const std::string& rest) {
    EXPECT_EQ(result.exitCode, 255) << result.out;
    EXPECT_NE(result.out.find(lead + folder.string() + rest), std::string::npos) << result.out;
}

class AssetFolderRuleE2E : public testing::Test {
  protected:
    void SetUp() override {
        const fs::path shed = install_.FilesFolder() / "shed" / "asset";
        e2e::WriteFile(shed / "config.txt", kFolderRuleShedConfig);
        const ToolResult installed = InstallFolder(install_, shed);
        ASSERT_EQ(installed.exitCode, 0) << installed.out;
    }
    void TearDown() override { EXPECT_EQ(install_.Run({"closekavdaemon"}).exitCode, 0); }

    // The installed asset is as it was: its config a plain file, its record unchanged.
    void ExpectInstalledUnchanged(const fs::path& copy) {
        const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
        EXPECT_EQ(fs::symlink_status(installed / "config.txt").type(), fs::file_type::regular);
        EXPECT_FALSE(fs::exists(installed / "config.chump"));
        EXPECT_EQ(install_.Run({"status", kFolderRuleShed}).out,
                  std::string("+ ") + kFolderRuleShed + " : EIadlmf : SY;SCEN : Shed\n" +
                      kNoErrors);
    }

    Installation install_;
};

TEST_F(AssetFolderRuleE2E, ALinkedConfigIsRefusedByCommitAndInstallInTheSameWords) {
    const fs::path outside = install_.FilesFolder() / "elsewhere" / "cfg.txt";
    e2e::WriteFile(outside, kFolderRuleShedConfig + "username \"Shed mark 2\"\n");

    const fs::path copy = Edit(install_);
    fs::remove(copy / "config.txt");
    fs::create_symlink(outside, copy / "config.txt");
    const ToolResult commit = install_.Run({"commit", kFolderRuleShed});
    ExpectRefusal(commit, "Cannot commit the asset: its edit copy ", copy, kLinkRefusal);
    EXPECT_TRUE(fs::is_symlink(copy / "config.txt")); // the edit stays open as it was
    ExpectInstalledUnchanged(copy);

    const fs::path linked = install_.FilesFolder() / "linked" / "asset";
    fs::create_directories(linked);
    fs::create_symlink(outside, linked / "config.txt");
    ExpectRefusal(InstallFolder(install_, linked), "The folder ", linked, kLinkRefusal);
    ExpectInstalledUnchanged(copy);
}

// A config.chump beside a config.txt that the creator wrote (not the daemon's stub).
TEST_F(AssetFolderRuleE2E, AChumpBesideACreatorsConfigIsRefusedByCommitAndInstallInTheSameWords) {
    const fs::path copy = Edit(install_);
    WriteChump(copy / "config.chump", "Shed mark 2");
    e2e::WriteFile(copy / "config.txt", kFolderRuleShedConfig + "description \"my notes\"\n");
    ExpectRefusal(install_.Run({"commit", kFolderRuleShed}),
                  "Cannot commit the asset: its edit copy ", copy, kBothRefusal);
    EXPECT_TRUE(fs::exists(copy / "config.txt"));
    ExpectInstalledUnchanged(copy);

    const fs::path pair = install_.FilesFolder() / "pair" / "asset";
    WriteChump(pair / "config.chump", "Shed mark 2");
    e2e::WriteFile(pair / "config.txt", kFolderRuleShedConfig + "description \"my notes\"\n");
    ExpectRefusal(InstallFolder(install_, pair), "The folder ", pair, kBothRefusal);
    ExpectInstalledUnchanged(copy);
}

// The edit copy replaced by a link, to a folder elsewhere holding the edits or to the
// asset's own installed folder: the commit is refused in the rule's words, nothing moves,
// and the installed folder stays a folder holding its files.
TEST_F(AssetFolderRuleE2E, AnEditCopyThatIsALinkIsRefusedAndNothingMoves) {
    const fs::path copy = Edit(install_);
    const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
    const fs::path moved = install_.FilesFolder() / "moved";
    fs::rename(copy, moved);
    e2e::WriteFile(moved / "edits.txt", "my edits\n");
    for (const fs::path& target : {moved, installed}) {
        SCOPED_TRACE(target);
        fs::remove(copy);
        fs::create_symlink(target, copy);
        ExpectRefusal(install_.Run({"commit", kFolderRuleShed}),
                      "Cannot commit the asset: its edit copy ", copy,
                      " is itself a link: an asset folder is a folder of its own, holding only "
                      "folders and plain files; put a copy of what it names in its place.\n");
        EXPECT_TRUE(fs::is_symlink(copy));
        EXPECT_EQ(fs::symlink_status(installed).type(), fs::file_type::directory);
        EXPECT_EQ(e2e::ReadText(installed / "config.txt"), kFolderRuleShedConfig);
        EXPECT_EQ(e2e::ReadText(moved / "edits.txt"), "my edits\n");
        ExpectInstalledUnchanged(copy);
    }
}

// Folders nest in an asset folder as deep as an archive holds files: 509 levels, since a soup
// nests 512 and an archive's "assets", the asset's entry and its "files" lie above them. An
// edit that deep commits, archives and installs again from its archive; one level more is
// refused by a commit and by an install in the same words, so no installed asset is one
// that createcdp cannot archive; an installed folder made deeper by hand is refused by
// createcdp in the same words.
TEST_F(AssetFolderRuleE2E, FoldersNestAsDeepAsAnArchiveHoldsFiles) {
    constexpr int kDeepest = 509;
    const auto nested = [](fs::path folder, int levels) {
        for (int i = 0; i < levels; ++i)
            folder /= "d";
        return folder;
    };
    const std::string tooDeep = " holds folders nested more than 509 levels deep.\n";
    const fs::path copy = Edit(install_);
    e2e::WriteFile(nested(copy, kDeepest) / "bottom.txt", "deep\n");
    e2e::WriteFile(nested(copy, kDeepest + 1) / "below.txt", "deeper\n");
    ExpectRefusal(install_.Run({"commit", kFolderRuleShed}),
                  "Cannot commit the asset: its edit copy ", copy, tooDeep);
    ExpectInstalledUnchanged(copy);

    fs::remove_all(nested(copy, kDeepest + 1));
    const ToolResult commit = install_.Run({"commit", kFolderRuleShed});
    ASSERT_EQ(commit.exitCode, 0) << commit.out;
    const fs::path archive = install_.FilesFolder() / "deep.cdp";
    const ToolResult created = install_.Run({"createcdp", archive.string(), kFolderRuleShed});
    EXPECT_EQ(created.out, kNoErrors);
    ASSERT_EQ(created.exitCode, 0);
    ASSERT_EQ(install_.Run({"delete", kFolderRuleShed}).exitCode, 0);
    const ToolResult reinstalled = install_.Run({"installcdp", archive.string()});
    EXPECT_EQ(reinstalled.out, "+ " + std::string(kFolderRuleShed) + " : Installed.\n" + kNoErrors);
    const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
    EXPECT_EQ(e2e::ReadText(nested(installed, kDeepest) / "bottom.txt"), "deep\n");

    // Made one level deeper in place, the installed folder is refused by createcdp in the
    // same words, and no line blames the asset's KUID.
    e2e::WriteFile(nested(installed, kDeepest + 1) / "below.txt", "deeper\n");
    const fs::path deeper = install_.FilesFolder() / "deeper.cdp";
    const ToolResult refused = install_.Run({"createcdp", deeper.string(), kFolderRuleShed});
    EXPECT_EQ(refused.out, std::string("- ") + kFolderRuleShed + " : The folder " +
                               installed.string() + tooDeep + "OK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_FALSE(fs::exists(deeper));

    const fs::path lamp = install_.FilesFolder() / "lamp" / "asset";
    e2e::WriteFile(lamp / "config.txt",
                   "kuid <kuid:414100:3502>\nkind \"scenery\"\nusername \"Lamp\"\n");
    e2e::WriteFile(nested(lamp, kDeepest + 1) / "below.txt", "deeper\n");
    ExpectRefusal(InstallFolder(install_, lamp), "The folder ", lamp, tooDeep);
    EXPECT_EQ(install_.Run({"status", "<kuid:414100:3502>"}).exitCode, 255);
}

// A file with a second name outside the folder (a hard link) is copied by an install and by
// a commit alike: the installed file is one of its own, so a later write to the outside name
// leaves the asset as it was.
TEST_F(AssetFolderRuleE2E, AFileWithAnotherNameOutsideIsCopiedByCommitAsByInstall) {
    const fs::path outside = install_.FilesFolder() / "outside.txt";
    e2e::WriteFile(outside, "shared\n");
    const auto expectOwn = [&outside](const fs::path& file) {
        struct stat own {};
        struct stat other {};
        ASSERT_EQ(::stat(file.c_str(), &own), 0);
        ASSERT_EQ(::stat(outside.c_str(), &other), 0);
        EXPECT_NE(own.st_ino, other.st_ino);
        EXPECT_EQ(own.st_nlink, 1u);
        EXPECT_EQ(e2e::ReadText(file), "shared\n");
    };

    const fs::path copy = Edit(install_);
    fs::create_hard_link(outside, copy / "shared.txt");
    const ToolResult commit = install_.Run({"commit", kFolderRuleShed});
    EXPECT_EQ(commit.exitCode, 0) << commit.out;
    const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
    expectOwn(installed / "shared.txt");

    const fs::path lamp = install_.FilesFolder() / "lamp" / "asset";
    e2e::WriteFile(lamp / "config.txt",
                   "kuid <kuid:414100:3502>\nkind \"scenery\"\nusername \"Lamp\"\n");
    fs::create_hard_link(outside, lamp / "shared.txt");
    const ToolResult install = InstallFolder(install_, lamp);
    EXPECT_EQ(install.exitCode, 0) << install.out;
    expectOwn(install_.Root() / "UserData" / "local" / "kuid_414100_3502_0" / "shared.txt");

    e2e::WriteFile(outside, "changed outside\n");
    EXPECT_EQ(e2e::ReadText(installed / "shared.txt"), "shared\n");
}

// The copy that makes such a file the edit copy's own is made beside the edit copy, so a
// commit makes it where the staging folder of installs lies on another file system too.
TEST_F(AssetFolderRuleE2E, AFileWithAnotherNameIsCopiedWhereTheStagingFolderIsElsewhere) {
    struct stat here {};
    struct stat shm {};
    if (::stat(install_.Root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system at /dev/shm beside " << install_.Root();
    }
    const fs::path staging = fs::path("/dev/shm") / ("kodrin-staging-" + std::to_string(getpid()));
    fs::create_directories(staging);
    const fs::path link = install_.Root() / "UserData" / "installing";
    fs::remove_all(link);
    fs::create_directory_symlink(staging, link);
    const fs::path outside = install_.FilesFolder() / "outside.txt";
    e2e::WriteFile(outside, "shared\n");

    const fs::path copy = Edit(install_);
    fs::create_hard_link(outside, copy / "shared.txt");
    const ToolResult commit = install_.Run({"commit", kFolderRuleShed});
    EXPECT_EQ(commit.exitCode, 0) << commit.out;
    EXPECT_NE(commit.out.find(kNoErrors), std::string::npos) << commit.out;
    const fs::path installed = install_.Root() / "UserData" / "local" / copy.filename();
    struct stat own {};
    ASSERT_EQ(::stat((installed / "shared.txt").c_str(), &own), 0);
    EXPECT_EQ(own.st_nlink, 1u);
    e2e::WriteFile(outside, "changed outside\n");
    EXPECT_EQ(e2e::ReadText(installed / "shared.txt"), "shared\n");
    fs::remove_all(staging);
}

// A file the daemon's user cannot read is refused by a commit by name, as an install refuses
// to copy it; the edit stays open and the installed asset as it was. Root reads every file,
// so when the test runs as root the tool and its daemon run as another user, in an
// installation made that user's own.
TEST(AssetFolderRuleAsUserE2E, AnUnreadableFileIsRefusedByCommitAsByInstall) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    Installation install;
    const fs::path shed = install.FilesFolder() / "shed" / "asset";
    e2e::WriteFile(shed / "config.txt", kFolderRuleShedConfig);
    const fs::path lamp = install.FilesFolder() / "lamp" / "asset";
    e2e::WriteFile(lamp / "config.txt",
                   "kuid <kuid:414100:3502>\nkind \"scenery\"\nusername \"Lamp\"\n");
    e2e::WriteFile(lamp / "secret.txt", "secret\n");
    fs::permissions(lamp / "secret.txt", fs::perms::none);
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all = InstallFolder(install, shed).out + '\x1e';
            const fs::path copy = Edit(install);
            e2e::WriteFile(copy / "secret.txt", "secret\n");
            fs::permissions(copy / "secret.txt", fs::perms::none);
            all += copy.string() + '\x1e' + install.Run({"commit", kFolderRuleShed}).out + '\x1e';
            all += InstallFolder(install, lamp).out + '\x1e';
            all += install.Run({"status", kFolderRuleShed}).out + '\x1e';
            install.Run({"closekavdaemon"});
            return all;
        },
        why);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> said = test_support::AnswerRecords(*answers);
    ASSERT_EQ(said.size(), 5u) << *answers;
    EXPECT_EQ(said[0].rfind(std::string("+ ") + kFolderRuleShed + " : Installed.", 0), 0u)
        << said[0];
    EXPECT_NE(said[2].find("Cannot commit the asset: its edit copy " + said[1] +
                           " holds the file secret.txt, which cannot be read: " +
                           std::strerror(EACCES) + ".\n"),
              std::string::npos)
        << said[2];
    EXPECT_NE(said[3].find("Cannot copy " + (lamp / "secret.txt").string() + ": " +
                           std::strerror(EACCES) + ".\n"),
              std::string::npos)
        << said[3];
    EXPECT_EQ(said[4],
              std::string("+ ") + kFolderRuleShed + " : EIadlmf : SY;SCEN : Shed\n" + kNoErrors);
}

} // namespace
