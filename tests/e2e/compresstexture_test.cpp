// compresstexture end to end: the installed tool converts a folder tree that the test made
// in its installation's "data" folder. One description in a subfolder fails (its image is
// missing): the good ones are converted, the failing one's old ".texture" is gone, every
// description is back under its own name, the one error line is exact and the exit status
// is 255 (-1). An empty folder, given relative to the program folder, succeeds with 0; a
// folder that cannot be searched (missing, or shut to an ordinary user) fails, named with
// the system's cause. A description that a killed run left under its temporary name is
// restored and converted. A shut-down in a run of twenty textures ends it promptly.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/other_user.h"
#include "test_images.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(CompressTextureE2E, ConvertsTheTreeAndReportsTheOneThatFailed) {
    e2e::Installation install;
    install.WriteFile("data/textures/a.texture.txt", "Primary=a.tga\nAlphaHint=none\n");
    install.WriteFile("data/textures/a.tga", e2e::SolidTga(128, 128));
    install.WriteFile("data/textures/texture.txt", "Primary=a.tga\n");
    install.WriteFile("data/textures/sub/b.texture.txt", "Primary=b.tga\nHint=3\n");
    install.WriteFile("data/textures/sub/b.tga", e2e::SolidTga(64, 64));
    install.WriteFile("data/textures/sub/bad.texture.txt", "Primary=missing.tga\n");
    install.WriteFile("data/textures/sub/bad.texture", "old");
    const fs::path folder = install.Root() / "data" / "textures";

    const e2e::ToolResult result = install.Run({"compresstexture", folder.string()});
    EXPECT_EQ(result.out,
              "- <NULL> : Cannot load the texture description 'textures/sub/bad.texture.txt' in "
              "'data': image 'missing.tga' cannot be read.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(result.exitCode, 255);

    for (const char* description :
         {"a.texture.txt", "texture.txt", "sub/b.texture.txt", "sub/bad.texture.txt"})
        EXPECT_TRUE(fs::exists(folder / description)) << description;
    for (const char* gone :
         {"sub/bad.texture", "texture", "a.convert-tex.txt", "sub/bad.convert-tex.txt"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    EXPECT_TRUE(fs::exists(folder / "sub" / "b.texture"));

    // 128 x 128 without alpha: DXT1 (8 bytes a 4 x 4 block), 8 levels of 12-byte heads.
    const std::string converted = Read(folder / "a.texture");
    const size_t levelBytes = 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
    ASSERT_EQ(converted.size(), 12 + 28 + 8 * 12 + levelBytes);
    EXPECT_EQ(converted.substr(0, 4), "KIRF");
    EXPECT_EQ(converted.substr(8, 4), "MMTF");
    EXPECT_EQ(U32(converted, 16), 10u);
    EXPECT_EQ(U32(converted, 20), 128u);
    EXPECT_EQ(U32(converted, 24), 128u);
    EXPECT_EQ(U32(converted, 32), 8u);
}

TEST(CompressTextureE2E, AnEmptyFolderBelowTheProgramFolderSucceeds) {
    e2e::Installation install;
    fs::create_directories(install.Root() / "data" / "empty");
    const e2e::ToolResult empty = install.Run({"compresstexture", "data/empty"});
    EXPECT_EQ(empty.out, "OK (0 Errors, 0 Warnings)\n");
    EXPECT_EQ(empty.exitCode, 0);

    const e2e::ToolResult missing = install.Run({"compresstexture", "data/missing"});
    const std::string path = (install.Root() / "data/missing").string();
    EXPECT_EQ(missing.out, "- <NULL> : Unable to search path: '" + path +
                               "'\n; <NULL> : cannot search " + path + ": " +
                               std::strerror(ENOENT) + "\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(missing.exitCode, 255);
}

// Folders an ordinary user cannot search: a folder of mode 000 given, and inside an asset's
// folder a subfolder of mode 000 and one the user may list but not search. Each is named in
// the error, then with the system's cause on the line after it; the run fails and converts
// the description beside them. Root searches every folder, so when the test runs as root
// the tool and its daemon run as another user, in an installation made that user's own.
TEST(CompressTextureE2E, AFolderTheUserCannotSearchIsNamedWithTheCause) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    e2e::Installation install;
    install.WriteFile("data/shut/a.texture.txt", "Primary=a.tga\n");
    install.WriteFile("data/shed/roof.texture.txt", "Primary=roof.tga\n");
    install.WriteFile("data/shed/roof.tga", e2e::SolidTga(16, 16));
    install.WriteFile("data/shed/closed/b.texture.txt", "Primary=b.tga\n");
    install.WriteFile("data/shed/listed/c.texture.txt", "Primary=c.tga\n");
    const fs::path data = install.Root() / "data";
    const struct {
        fs::path folder;
        fs::perms mode;
    } closed[] = {{data / "shut", fs::perms::none},
                  {data / "shed" / "closed", fs::perms::none},
                  {data / "shed" / "listed",
                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}};
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    for (const auto& c : closed)
        fs::permissions(c.folder, c.mode);
    std::string why;
    const std::optional<std::string> answers = test_support::RunAsOtherUser(
        *user,
        [&] {
            std::string all;
            for (const char* folder : {"shut", "shed"}) {
                const e2e::ToolResult result =
                    install.Run({"compresstexture", (data / folder).string()});
                all += std::to_string(result.exitCode) + " " + result.out + '\x1e';
            }
            return all;
        },
        why);
    for (const auto& c : closed)
        fs::permissions(c.folder, fs::perms::owner_all);
    if (!answers) GTEST_SKIP() << why;

    const auto unsearched = [](const fs::path& folder) {
        return "- <NULL> : Unable to search path: '" + folder.string() +
               "'\n; <NULL> : cannot search " + folder.string() + ": " + std::strerror(EACCES) +
               "\n";
    };
    const std::vector<std::string> expected = {
        "255 " + unsearched(data / "shut") + "OK (1 Errors, 0 Warnings)\n",
        "255 " + unsearched(data / "shed" / "closed") + unsearched(data / "shed" / "listed") +
            "OK (2 Errors, 0 Warnings)\n"};
    EXPECT_EQ(test_support::AnswerRecords(*answers), expected);
    EXPECT_TRUE(fs::exists(data / "shed" / "roof.texture"));
    EXPECT_TRUE(fs::exists(data / "shed" / "roof.texture.txt"));
}

} // namespace

namespace {

TEST(CompressTextureE2E, ADescriptionAKilledRunLeftAsideIsRestoredAndConverted) {
    e2e::Installation install;
    install.WriteFile("data/textures/a.convert-tex.txt", "Primary=a.tga\n");
    install.WriteFile("data/textures/a.tga", e2e::SolidTga(16, 16));
    const fs::path folder = install.Root() / "data" / "textures";
    const e2e::ToolResult result = install.Run({"compresstexture", "data/textures"});
    EXPECT_EQ(result.out, "! <NULL> : Restored the texture description '" +
                              (folder / "a.texture.txt").string() +
                              "' that an interrupted conversion left as 'a.convert-tex.txt'\nOK (0 "
                              "Errors, 1 Warnings)\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "a.texture.txt"));
    EXPECT_FALSE(fs::exists(folder / "a.convert-tex.txt"));
    EXPECT_TRUE(fs::exists(folder / "a.texture"));
}

} // namespace

namespace {

// A shut-down (SIGTERM) sent as soon as the first of twenty textures is written: the run
// ends without compressing the ones not yet begun, every description is back under its own
// name, the exit status is 255 and the last line counts what was converted and what left.
// The script waits for the first ".texture" by looking, not sleeping; the tool's run limit
// only keeps a fault from hanging the test.
constexpr const char* kInterruptScript = R"(folder=$1
"$2" compresstexture "$folder" >"$3" &
pid=$!
until compgen -G "$folder/*.texture" >/dev/null; do
  kill -0 "$pid" 2>/dev/null || break
done
kill -TERM "$pid"
wait "$pid"
echo "exit $?" >>"$3"
)";

TEST(CompressTextureE2E, AShutDownEndsALongRunPromptlyWithEveryDescriptionUnderItsName) {
    e2e::Installation install;
    const fs::path folder = install.Root() / "data" / "textures";
    for (int n = 1; n <= 20; ++n) {
        const std::string name = "t" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        install.WriteFile("data/textures/" + name + ".texture.txt", "Primary=" + name + ".tga\n");
        install.WriteFile("data/textures/" + name + ".tga", e2e::SolidTga(1024, 1024));
    }
    const fs::path output = install.FilesFolder() / "out.txt";
    const e2e::ToolResult run =
        install.RunProgram("/bin/bash", {"-c", kInterruptScript, "interrupt", folder.string(),
                                         install.Tool().string(), output.string()});
    ASSERT_FALSE(run.timedOut);
    const std::string out = Read(output);

    int converted = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".convert-tex"), std::string::npos) << name;
        if (entry.path().extension() == ".texture") ++converted;
    }
    int descriptions = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        descriptions += entry.path().filename().string().ends_with(".texture.txt");
    EXPECT_EQ(descriptions, 20);
    EXPECT_GE(converted, 1);
    EXPECT_LT(converted, 20) << "the run went on after the shut-down";
    EXPECT_EQ(out, "- <NULL> : Interrupted: " + std::to_string(converted) +
                       " textures were converted, " + std::to_string(20 - converted) +
                       " were left as they were, every description under its own name.\n"
                       "OK (1 Errors, 0 Warnings)\nexit 255\n");
}

} // namespace
