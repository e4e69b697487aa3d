// The README's first session, run as written (its code block, through bash with -e) in a
// private installation, twice in a row: every step succeeds both times and the committed
// change shows in the printed config. A second run opens the asset for editing again, so
// the session must take the edit folder from what `edit` printed. An installation made
// afterwards from that used tree, as the tests make theirs from build/dist, holds none of
// what the session and its user left there. The walk of "Validating your own asset" prints
// the findings the README shows, and none after the fix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

// The code block after a heading of the README: the first (index 0) or a later one.
std::string CodeBlock(const std::string& heading, int index = 0) {
    std::ifstream in(test_support::SourceTree() / "README.md", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t at = text.find(heading);
    if (at == std::string::npos) return {};
    for (int block = 0;; ++block) {
        const size_t open = text.find("```\n", at);
        if (open == std::string::npos) return {};
        const size_t close = text.find("```", open + 4);
        if (close == std::string::npos) return {};
        if (block == index) return text.substr(open + 4, close - open - 4);
        at = close + 3;
    }
}

std::string FirstSession() {
    return CodeBlock("## A first session");
}

// Runs the session in a clone as the README assumes it: scripts/run runs the installed
// tool, the examples are beside it, and build/dist is the installation.
ToolResult RunSession(const Installation& install, const std::string& session = FirstSession()) {
    const fs::path clone = install.FilesFolder() / "clone";
    if (!fs::exists(clone)) {
        fs::create_directories(clone / "scripts");
        fs::create_directories(clone / "build");
        std::ofstream(clone / "scripts" / "run", std::ios::binary)
            << "#!/usr/bin/env bash\nexec \"" << install.Tool().string() << "\" \"$@\"\n";
        fs::permissions(clone / "scripts" / "run", fs::perms::owner_all);
        fs::copy(test_support::SourceTree() / "examples", clone / "examples",
                 fs::copy_options::recursive);
        fs::create_directory_symlink(install.Root(), clone / "build" / "dist");
    }
    return install.RunProgram("/bin/bash", {"-e", "-c", session}, clone);
}

TEST(ReadmeFirstSessionE2E, RunsAsWrittenTwiceInARow) {
    Installation install;
    ASSERT_FALSE(FirstSession().empty());
    for (int run = 1; run <= 2; ++run) {
        const ToolResult result = RunSession(install);
        EXPECT_FALSE(result.timedOut) << run;
        EXPECT_EQ(result.exitCode, 0) << run << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find("Coal wagon (weathered)"), std::string::npos) << run;
        EXPECT_NE(result.out.find("OK (0 Errors, 0 Warnings)"), std::string::npos) << run;
        // The category the status line shows, and the search that finds the wagon by it.
        EXPECT_NE(result.out.find("+ <kuid:414100:1001> : eIadlmf : TR;TV : Coal wagon\n"),
                  std::string::npos)
            << run << "\n"
            << result.out;
        EXPECT_NE(result.out.find("+ 1 : assets matching the specified criteria\n"
                                  "+ #0 : <kuid:414100:1001>\n"),
                  std::string::npos)
            << run << "\n"
            << result.out;
    }
}

// The validating walk finds the two mistakes the README shows, in the lines it shows, and
// none once they are mended; it runs as written a second time too.
TEST(ReadmeFirstSessionE2E, TheValidatingWalkFindsWhatTheReadmeShows) {
    Installation install;
    install.SetEnv("TMPDIR", install.FilesFolder().string());
    const std::string walk = CodeBlock("## Validating your own asset");
    const std::string findings = CodeBlock("## Validating your own asset", 1);
    ASSERT_FALSE(walk.empty());
    ASSERT_NE(findings.find("The tag colour in scenery is not defined"), std::string::npos)
        << findings;
    for (int run = 1; run <= 2; ++run) {
        const ToolResult result = RunSession(install, walk);
        EXPECT_FALSE(result.timedOut) << run;
        EXPECT_EQ(result.exitCode, 0) << run << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(findings), std::string::npos) << run << "\n" << result.out;
        const std::string ending = "OK (0 Errors, 0 Warnings)\n";
        EXPECT_TRUE(result.out.ends_with(ending)) << run << "\n" << result.out;
    }
}

TEST(ReadmeFirstSessionE2E, AnInstallationMadeAfterTheSessionHoldsNoneOfItsData) {
    Installation used;
    const ToolResult session = RunSession(used);
    ASSERT_EQ(session.exitCode, 0) << session.out << session.err;
    ASSERT_EQ(used.Run({"backupkeywords"}).exitCode, 0);
    used.WriteFile("KeywordsDump.dat", "<kuid:414100:1001> \"coal\"\n");
    used.WriteFile("data/textures/brick.texture.txt", "Primary=brick.png\n");
    ASSERT_TRUE(fs::exists(used.Root() / "UserData"));
    ASSERT_TRUE(fs::exists(used.Root() / "KeywordsBackup.dat"));
    ASSERT_TRUE(used.StopDaemon());

    const Installation fresh(used.Root());
    for (const char* installed : {"KodrinUtil", "bin/kavdaemon", "data/interfacetext.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(fresh.Root() / installed)) << installed;
    }
    for (const char* left :
         {"UserData", "KeywordsBackup.dat", "KeywordsDump.dat", "data/textures"}) {
        EXPECT_FALSE(fs::exists(fresh.Root() / left)) << left;
    }
    const ToolResult status = fresh.Run({"status", "<kuid:414100:1001>"});
    EXPECT_EQ(status.exitCode, 255);
    EXPECT_EQ(status.out, "- <kuid:414100:1001> : Unknown AssetID.\nOK (1 Errors, 0 Warnings)\n");
}

} // namespace
