// `validate` end to end on the faults a content creator would otherwise miss: an error of
// the folder stage on an asset whose file checks, export and rules all pass; a missing
// texture of a LOD mesh; a damaged library in the script cache, which is rebuilt; script
// errors and an unreadable config, which name the asset like every other line; and a link
// to the daemon lost, or a command host that ends, while the asset validates.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/content3d/lm_file_writer.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const std::string kClean = "OK (0 Errors, 0 Warnings)\n";

// A current scenery config that validates clean, with extra lines appended.
std::string Scenery(const char* kuid, const std::string& extra = "") {
    return std::string("kuid ") + kuid +
           "\nkind \"scenery\"\nusername \"Shed\"\n"
           "kodrin-build 3.3\ncategory-class \"BR\"\ncategory-region \"UK\"\n"
           "category-era \"1950s\"\n" +
           extra;
}

void WriteBinary(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Runs the tool and expects it to finish by itself.
ToolResult RunTool(const Installation& install, const std::vector<std::string>& args) {
    const ToolResult result = install.Run(args);
    EXPECT_FALSE(result.timedOut) << args[0];
    return result;
}

// Installs every asset folder below folder and expects success.
void InstallAll(const Installation& install, const fs::path& folder) {
    const ToolResult installed = RunTool(install, {"installfrompath", folder.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
}

// Each of these findings comes from a folder stage whose file checks, export and rules all
// pass: an error of a tag check that still passes its tag, or the warning of a reference to
// an asset that is not installed or of a KUID that does not parse. On an otherwise clean
// asset it is the only line, and it is counted.
TEST(ValidateFaultsE2E, AFindingOfTheFolderStageReachesTheLogWhenItsChecksPass) {
    Installation install;
    const fs::path folder = install.FilesFolder() / "hidden";
    const std::string kError = "\nOK (1 Errors, 0 Warnings)\n";
    const std::string kWarning = "\nOK (0 Errors, 1 Warnings)\n";
    const struct {
        const char* asset;
        const char* kuid;
        std::string config;
        std::string line; // the finding with its mark and the counts
    } cases[] = {
        {"class", "<kuid:414100:3001>",
         "kuid <kuid:414100:3001>\nkind \"scenery\"\nusername \"Shed\"\nkodrin-build 3.3\n"
         "category-class \"QQ\"\n",
         "- <kuid:414100:3001> : The tag category-class in scenery has no value from its list." +
             kError},
        {"thumb", "<kuid:414100:3002>",
         Scenery("<kuid:414100:3002>",
                 "thumbnails\n{\n  0\n  {\n    image \"thumb.gif\"\n    width 240\n"
                 "    height 180\n  }\n}\n"),
         "- <kuid:414100:3002> : The tag image in 0 must name an image file (.bmp, .tga, .jpg, "
         ".texture)." +
             kError},
        {"table", "<kuid:414100:3011>",
         Scenery("<kuid:414100:3011>", "kuid-table\n{\n  0 <kuid:414100:9999>\n}\n"),
         "! <kuid:414100:3011> : The asset <kuid:414100:9999> is not in the asset database." +
             kWarning},
        {"mesh", "<kuid:414100:3012>",
         Scenery("<kuid:414100:3012>", "mesh-asset <kuid:414100:9998>\n"),
         "! <kuid:414100:3012> : The asset <kuid:414100:9998> is not in the asset database." +
             kWarning},
        {"garbled", "<kuid:414100:3013>",
         Scenery("<kuid:414100:3013>", "kuid-table\n{\n  0 \"no kuid\"\n}\n"),
         "! <kuid:414100:3013> : The tag '0' refers to no asset." + kWarning},
    };
    for (const auto& c : cases)
        WriteBinary(folder / c.asset / "config.txt", c.config);
    WriteBinary(folder / "thumb" / "thumb.gif", "GIF89a");
    InstallAll(install, folder);
    for (const auto& c : cases) {
        const ToolResult result = RunTool(install, {"validate", c.kuid});
        EXPECT_EQ(result.exitCode, 0) << c.asset;
        EXPECT_EQ(result.out, c.line) << c.asset;
    }
    EXPECT_EQ(RunTool(install, {"closekavdaemon"}).exitCode, 0);
}

// A LOD mesh whose material names a texture that is not there: reported as for an indexed
// mesh.
TEST(ValidateFaultsE2E, ALODMeshsMissingTextureIsReported) {
    Installation install;
    const fs::path tower = install.FilesFolder() / "towers" / "tower";
    WriteBinary(tower / "config.txt",
                Scenery("<kuid:414100:3101>",
                        "mesh-table\n{\n  default\n  {\n    mesh \"tower.lm\"\n"
                        "    auto-create 1\n  }\n  shadow\n  {\n    mesh \"shadow.im\"\n  }\n}\n"));
    meshtest::LmSpec lod;
    lod.materials[0].textures.push_back({0, "brick.texture", 1});
    lod.levels.push_back(meshtest::TriangleLevel(0));
    WriteBinary(tower / "tower.lm", meshtest::WriteLm(lod));
    meshtest::MeshSpec shadow;
    shadow.chunks.push_back(meshtest::Triangles(1));
    WriteBinary(tower / "shadow.im", meshtest::WriteMesh(shadow));
    InstallAll(install, tower.parent_path());

    const ToolResult result = RunTool(install, {"validate", "<kuid:414100:3101>"});
    const std::string said = "- <kuid:414100:3101> : Cannot load the texture ";
    EXPECT_NE(result.out.find(said), std::string::npos) << result.out << result.err;
    EXPECT_NE(result.out.find("brick.texture"), std::string::npos) << result.out;
    EXPECT_EQ(RunTool(install, {"closekavdaemon"}).exitCode, 0);
}

class ScriptedAssetE2E : public testing::Test {
  protected:
    void SetUp() override {
        WriteBinary(Folder() / "lamp" / "config.txt",
                    Scenery("<kuid:414100:3201>", "script \"main.gs\"\nclass \"Lamp\"\n"));
        WriteBinary(Folder() / "lamp" / "main.gs", "class Lamp { int On() { return 1; } };\n");
        WriteBinary(Folder() / "broken" / "config.txt",
                    Scenery("<kuid:414100:3202>", "script \"main.gs\"\nclass \"Broken\"\n"));
        WriteBinary(Folder() / "broken" / "main.gs", "class Broken { int x };\n");
        InstallAll(install_, Folder());
    }

    fs::path Folder() const { return install_.FilesFolder() / "scripted"; }

    // The libraries of the script cache.
    std::vector<fs::path> CachedLibraries() const {
        std::vector<fs::path> libraries;
        const fs::path cache = install_.Root() / "UserData" / "cache" / "libraries";
        if (!fs::is_directory(cache)) return libraries;
        for (const fs::directory_entry& entry : fs::directory_iterator(cache))
            if (entry.path().extension() == ".gsl") libraries.push_back(entry.path());
        return libraries;
    }

    // The config of the installed asset that holds the KUID.
    fs::path InstalledConfig(const std::string& kuid) const {
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(install_.Root() / "UserData" / "local")) {
            if (entry.path().filename() != "config.txt") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text.find(kuid) != std::string::npos) return entry.path();
        }
        return {};
    }

    // Validates and ends the daemon and its command host, so the next validation starts
    // from the cache on disk.
    ToolResult ValidateAndClose(const char* kuid) {
        const ToolResult result = RunTool(install_, {"validate", kuid});
        EXPECT_EQ(RunTool(install_, {"closekavdaemon"}).exitCode, 0);
        return result;
    }

    Installation install_;
};

std::string ReadBinary(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A library cut short, emptied, or whole in length and header but with its body
// overwritten (as one left by another build could be) is compiled again, once, and the
// asset validates clean.
TEST_F(ScriptedAssetE2E, ADamagedCachedLibraryIsRebuilt) {
    ASSERT_EQ(ValidateAndClose("<kuid:414100:3201>").out, kClean);
    const std::vector<fs::path> libraries = CachedLibraries();
    ASSERT_EQ(libraries.size(), 1u);
    const std::string whole = ReadBinary(libraries[0]);
    constexpr size_t kHeader = 20; // the length word and the identity read at registration
    ASSERT_GT(whole.size(), kHeader + 16);
    const struct {
        const char* damage;
        std::string bytes;
    } cases[] = {
        {"cut to 40 bytes", whole.substr(0, 40)},
        {"emptied", ""},
        {"body overwritten",
         whole.substr(0, kHeader) + std::string(whole.size() - kHeader, '\xff')},
        {"body zeroed", whole.substr(0, kHeader) + std::string(whole.size() - kHeader, '\0')},
    };
    for (const auto& c : cases) {
        WriteBinary(libraries[0], c.bytes);
        const ToolResult result = ValidateAndClose("<kuid:414100:3201>");
        EXPECT_EQ(result.out, kClean) << c.damage << result.err;
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(ReadBinary(libraries[0]), whole) << c.damage;
    }
}

// The compiler's messages and the driver's errors without a subject of their own (a
// config that cannot be read) name the asset validated.
TEST_F(ScriptedAssetE2E, LinesWithoutASubjectOfTheirOwnNameTheAsset) {
    const ToolResult broken = ValidateAndClose("<kuid:414100:3202>");
    EXPECT_EQ(broken.out, "- <kuid:414100:3202> : main.gs(1) : parse error, line 1\n"
                          "OK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(broken.exitCode, 0);

    const fs::path installed = InstalledConfig("<kuid:414100:3201>");
    ASSERT_TRUE(fs::remove(installed));
    const ToolResult lost = ValidateAndClose("<kuid:414100:3201>");
    EXPECT_EQ(lost.out, "- <kuid:414100:3201> : Cannot read the config file in " +
                            installed.parent_path().filename().string() +
                            ".\nOK (1 Errors, 0 Warnings)\n");
}

// A config that lost its "kuid" line: every finding, of the templates and of the script
// stage alike, names the asset that was asked about.
TEST_F(ScriptedAssetE2E, AConfigWithoutAKuidHasItsFindingsNamedByTheAsset) {
    const fs::path installed = InstalledConfig("<kuid:414100:3201>");
    ASSERT_FALSE(installed.empty());
    std::ifstream in(installed);
    std::string config((std::istreambuf_iterator<char>(in)), {});
    in.close();
    config.erase(0, config.find('\n') + 1);
    ASSERT_EQ(config.find("kuid"), std::string::npos) << config;
    WriteBinary(installed, config);

    const ToolResult result = ValidateAndClose("<kuid:414100:3201>");
    std::istringstream lines(result.out);
    int findings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("OK (", 0) == 0) continue;
        ++findings;
        EXPECT_EQ(line.substr(1, 22), " <kuid:414100:3201> : ") << result.out;
    }
    EXPECT_GT(findings, 0) << result.out;
    EXPECT_EQ(result.out.find("<NULL>"), std::string::npos) << result.out;
}

// Installs a clean scenery asset of that KUID from its own folder, then ends the daemon, so
// the next run starts a new one.
void InstallShedAndClose(const Installation& install, const char* folder, const char* kuid) {
    const fs::path shed = install.FilesFolder() / folder / "shed";
    WriteBinary(shed / "config.txt", Scenery(kuid));
    InstallAll(install, shed.parent_path());
    EXPECT_EQ(RunTool(install, {"closekavdaemon"}).exitCode, 0);
}

// The link dropped while the daemon validates: the tool cannot report the asset's findings,
// says why, and fails.
TEST(ValidateFaultsE2E, AValidationWhoseLinkIsLostFails) {
    Installation install;
    InstallShedAndClose(install, "lost", "<kuid:414100:3301>");
    install.SetDaemonScript("requests\n{\n  0\n  {\n    request 38\n    fault \"drop-link\"\n"
                            "    times 1\n  }\n}\n");
    const ToolResult result = RunTool(install, {"validate", "<kuid:414100:3301>"});
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out, "- <kuid:414100:3301> : The asset was not validated: the connection "
                          "to the asset database was lost.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(RunTool(install, {"validate", "<kuid:414100:3301>"}).out, kClean)
        << "a new link validates it";
}

// The command host processes of this installation's tool.
std::vector<pid_t> CommandHosts(const Installation& install) {
    std::vector<pid_t> hosts;
    const fs::path tool = fs::canonical(install.Tool());
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != tool || error) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string arguments((std::istreambuf_iterator<char>(in)), {});
        if (arguments.find("kavcommandhost") != std::string::npos)
            hosts.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return hosts;
}

// The command host ends while it holds the validation (stopped first, so it cannot answer
// before it is killed): the asset was not validated, and the command fails.
TEST(ValidateFaultsE2E, AValidationWhoseCommandHostEndsFails) {
    Installation install;
    InstallShedAndClose(install, "hostless", "<kuid:414100:3302>");
    install.RecordDaemon();
    ASSERT_EQ(RunTool(install, {"validate", "<kuid:414100:3302>"}).out, kClean);
    const std::vector<pid_t> hosts = CommandHosts(install);
    ASSERT_EQ(hosts.size(), 1u);
    ASSERT_EQ(kill(hosts[0], SIGSTOP), 0);

    ToolResult result;
    std::thread validation([&] { result = RunTool(install, {"validate", "<kuid:414100:3302>"}); });
    const bool relayed = e2e::WaitFor([&] {
        std::istringstream record(install.DaemonRecord());
        int relays = 0;
        for (std::string line; std::getline(record, line);)
            relays += line.rfind("relay ", 0) == 0 && line.find(" host=") != std::string::npos;
        return relays == 2;
    });
    kill(hosts[0], SIGKILL);
    validation.join();
    ASSERT_TRUE(relayed) << install.DaemonRecord();
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out, "- <kuid:414100:3302> : The command host did not answer the "
                          "validation.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(RunTool(install, {"validate", "<kuid:414100:3302>"}).out, kClean)
        << "a new command host validates it";
    EXPECT_EQ(RunTool(install, {"closekavdaemon"}).exitCode, 0);
}

} // namespace
