// Reads that fail, end to end as an ordinary user: each command keeps its own words and
// names the file and the system's reason after them, so an archive the user may not read
// never reads as a damaged one and a missing archive or a folder says which it is. Covered:
// installcdp and fpxparse of an archive, importkeywords of its keyword file, importconsists
// of its list, encrypt of its source, compile of a source, also one in a folder the user may
// not search or one that is missing, and createcdp of an asset holding a file or a folder
// the daemon may not read. Root reads everything, so when the test runs as root the tool and
// its daemon run as another user, in an installation made that user's own (a missing source
// is missing for root too).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/other_user.h"
#include "tests/support/asset_install_test_support.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::kNoErrors;

const std::string kOneError = "OK (1 Errors, 0 Warnings)\n";

std::string CannotRead(const fs::path& path, int error) {
    return "cannot read " + path.string() + ": " + std::strerror(error);
}

TEST(UnreadableInputsE2E, EachReadThatFailsNamesThePathAndTheCause) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    e2e::Installation install;
    const fs::path files = install.FilesFolder();
    const fs::path shut = files / "shut.cdp";
    ACSChunkRef shed = install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"a.txt", "roof"}});
    ASSERT_EQ(install_test::SaveArchive(shut.string(), {shed}), "");
    fs::create_directories(files / "folder.cdp");
    const fs::path keywords = install.WriteFile("KeywordsDump.dat", "<kuid:12:1> \"coal\"\r\n");
    e2e::WriteFile(files / "shut.gs", "class Shut { };\n");
    e2e::WriteFile(files / "consists.txt", "train-0\n{\n}\n");
    for (const fs::path& file : {shut, keywords, files / "shut.gs", files / "consists.txt"})
        fs::permissions(file, fs::perms::owner_write);
    // Folders the user may not search: the source in them is never found, only refused.
    for (const auto& [folder, mode] :
         {std::pair{"closed", fs::perms::none},
          std::pair{"unsearchable", fs::perms::owner_read | fs::perms::owner_write}}) {
        e2e::WriteFile(files / folder / "hidden.gs", "class Hidden { };\n");
        fs::permissions(files / folder, mode);
    }
    const fs::path hut = files / "hut" / "asset";
    e2e::WriteFile(hut / "config.txt", "kuid <kuid:1000:2>\nkind \"scenery\"\nusername \"Hut\"\n");
    e2e::WriteFile(hut / "a.txt", "door\n");
    e2e::WriteFile(hut / "sub" / "b.txt", "window\n");
    const fs::path installed = install.UserData("local/kuid_1000_2_0");

    const std::string notACDP = "Content could not be read, as the file is not a valid CDP";
    struct Case {
        Case(std::vector<std::string> a, std::string o, std::function<void()> b = {}, int e = 255)
            : args(std::move(a)), out(std::move(o)), before(std::move(b)), exitCode(e) {}
        std::vector<std::string> args;
        std::string out;
        std::function<void()> before; // done first, as the other user
        int exitCode;
    };
    const Case cases[] = {
        {{"installcdp", shut.string()},
         "- <NULL> : " + notACDP + "\n; <NULL> : " + CannotRead(shut, EACCES) + "\n" + kOneError},
        {{"installcdp", (files / "folder.cdp").string()},
         "- <NULL> : Cannot read the archive " + (files / "folder.cdp").string() +
             ".\n; <NULL> : " + CannotRead(files / "folder.cdp", EISDIR) + "\n" + kOneError},
        {{"installcdp", (files / "missing.cdp").string()},
         "- <NULL> : Cannot read the archive " + (files / "missing.cdp").string() +
             ".\n; <NULL> : " + CannotRead(files / "missing.cdp", ENOENT) + "\n" + kOneError},
        {{"fpxparse", shut.string()},
         "- <NULL> : Cannot read the archive " + shut.string() +
             ".\n; <NULL> : " + CannotRead(shut, EACCES) + "\n" + kOneError},
        {{"importkeywords"},
         "- <NULL> : Unable to read the keyword file '" + keywords.string() +
             "': " + std::strerror(EACCES) + "\n" + kOneError},
        {{"compile", "shut.gs"},
         "Could not read file shut.gs.\n" + CannotRead("shut.gs", EACCES) +
             "\n- <NULL> : The script did not compile: 1 errors.\n" + kOneError},
        {{"encrypt", "shut.gs"},
         "- <NULL> : Invalid file path.\n; <NULL> : " + CannotRead("shut.gs", EACCES) + "\n" +
             kOneError},
        {{"importconsists", "consists.txt"},
         "- <NULL> : Invalid input path.\n; <NULL> : " + CannotRead("consists.txt", EACCES) + "\n" +
             kOneError},
        {{"compile", "closed/hidden.gs"},
         "Could not read file hidden.gs.\n" + CannotRead("closed/hidden.gs", EACCES) +
             "\n- <NULL> : The script did not compile: 1 errors.\n" + kOneError},
        {{"compile", (files / "unsearchable" / "hidden.gs").string()},
         "Could not read file hidden.gs.\n" +
             CannotRead(files / "unsearchable" / "hidden.gs", EACCES) +
             "\n- <NULL> : The script did not compile: 1 errors.\n" + kOneError},
        {{"installfrompath", hut.parent_path().string()},
         "+ <kuid:1000:2> : Installed.\n" + kNoErrors,
         {},
         0},
        {{"createcdp", (files / "hut.cdp").string(), "<kuid:1000:2>"},
         "- <kuid:1000:2> : Cannot read " + (installed / "a.txt").string() + ": " +
             std::strerror(EACCES) + ".\n" + kOneError,
         [&] { fs::permissions(installed / "a.txt", fs::perms::none); }},
        {{"createcdp", (files / "hut.cdp").string(), "<kuid:1000:2>"},
         "- <kuid:1000:2> : The folder " + (installed / "sub").string() +
             " cannot be read: " + std::strerror(EACCES) + ".\n" + kOneError,
         [&] {
             fs::permissions(installed / "a.txt", fs::perms::owner_read);
             fs::permissions(installed / "sub", fs::perms::none);
         }},
    };
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            for (const auto& c : cases) {
                if (c.before) c.before();
                const e2e::ToolResult result = install.Run(c.args, files);
                all += std::to_string(result.exitCode) + " " + result.out + '\x1e';
            }
            fs::permissions(installed / "sub", fs::perms::owner_all);
            return all;
        },
        why);
    for (const char* folder : {"closed", "unsearchable"})
        fs::permissions(files / folder, fs::perms::owner_all);
    if (!answers) GTEST_SKIP() << why;
    const std::vector<std::string> records = test_support::AnswerRecords(*answers);
    ASSERT_EQ(records.size(), std::size(cases)) << *answers;
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i], std::to_string(cases[i].exitCode) + " " + cases[i].out)
            << cases[i].args[0] << " " << cases[i].args.back();
}

// A source that is not there says so on the line after the compiler's own, with the path
// it was looked for at, its folder included, whoever runs the tool.
TEST(UnreadableInputsE2E, AMissingSourceIsNamedWithItsFolder) {
    e2e::Installation install;
    const fs::path files = install.FilesFolder();
    fs::create_directories(files / "scripts");
    const fs::path gone = files / "gone" / "lamp.gs";
    const struct {
        std::string typed;
        std::string unit; // the name the compiler says it could not read
        fs::path path;    // where it was looked for
    } cases[] = {
        {"lamp.gs", "lamp.gs", "lamp.gs"},
        {"scripts/lamp.gs", "lamp.gs", "scripts/lamp.gs"},
        {gone.string(), "lamp.gs", gone},
        {"scripts/lamp.gse", "lamp.gs", "scripts/lamp.gs"},
    };
    for (const auto& c : cases) {
        const e2e::ToolResult result = install.Run({"compile", c.typed}, files);
        EXPECT_EQ(result.exitCode, 255) << c.typed;
        EXPECT_EQ(result.out, "Could not read file " + c.unit + ".\n" + CannotRead(c.path, ENOENT) +
                                  "\n- <NULL> : The script did not compile: 1 errors.\n" +
                                  kOneError)
            << c.typed;
    }
}

} // namespace
