// Start-up and shut-down of the installed tool as a process: the daemon it needs (one that
// cannot start, told at once with its reason; one that repairs the database first, waited
// for; reached with and without the handshake flag), the render kernel's fall-back to the
// null renderer, the interface language stored with the daemon, and one start-up for a
// whole batch file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const char kVersionOutput[] = "Build 49933\nOK (0 Errors, 0 Warnings)\n";
const char kRetryLine[] = "Unable to load render kernel. Retrying with -NullRender.\n";

std::vector<std::string> RecordLines(const Installation& install, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(install.DaemonRecord());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Waits (10 s at most) until the daemon's record holds count lines starting with prefix.
bool AwaitRecordLines(const Installation& install, const std::string& prefix, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RecordLines(install, prefix).size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A daemon that cannot start is told at the first attempt after its launch (about a second,
// not the ten seconds of every attempt), in a "- " line before "- Init failed", and nothing
// is left running: a program that cannot be started (with the system's reason, whether the
// file is missing or not a program), one that ends without a word (launched exactly once),
// and the daemon's own reasons from its start failure file, which name the file and the
// system's reason.
TEST(StartupE2E, ADaemonThatCannotStartIsToldAtOnce) {
    const struct {
        const char* name;
        void (*arrange)(Installation& install);
        std::string reason; // "$" stands for the installation folder, "%" for the pid
    } cases[] = {
        {"no program", [](Installation& install) { fs::remove(install.Daemon()); },
         "The asset-database daemon $/bin/kavdaemon could not be started: No such file or "
         "directory."},
        {"program of no known format",
         [](Installation& install) {
             fs::remove(install.Daemon());
             install.WriteFile("bin/kavdaemon", "not a program\n");
             fs::permissions(install.Daemon(), fs::perms::owner_all);
         },
         "The asset-database daemon $/bin/kavdaemon could not be started: Exec format error."},
        {"silent program",
         [](Installation& install) {
             fs::remove(install.Daemon());
             const fs::path launches = install.FilesFolder() / "launches";
             install.WriteFile("bin/kavdaemon",
                               "#!/bin/sh\necho $$ >> '" + launches.string() + "'\n");
             fs::permissions(install.Daemon(), fs::perms::owner_all);
         },
         "The asset-database daemon (process %) ended without serving the database and left "
         "no reason in $/UserData/kavdaemon.failed."},
        {"lock is a folder",
         [](Installation& install) {
             fs::create_directories(install.Root() / "UserData" / "kavdaemon.lock");
         },
         "The asset-database daemon could not start: cannot open the lock file "
         "$/UserData/kavdaemon.lock: Is a directory."},
        {"lock is a link",
         [](Installation& install) {
             fs::create_directories(install.Root() / "UserData");
             fs::create_symlink(install.FilesFolder() / "elsewhere",
                                install.Root() / "UserData" / "kavdaemon.lock");
         },
         "The asset-database daemon could not start: cannot open the lock file "
         "$/UserData/kavdaemon.lock: Too many levels of symbolic links."},
        {"holder is a folder",
         [](Installation& install) {
             fs::create_directories(install.Root() / "UserData" / "kavdaemon.holder");
         },
         "The asset-database daemon could not start: cannot write the holder file "
         "$/UserData/kavdaemon.holder: Is a directory."},
    };
    // Every tree is made before any run starts, so no child inherits a file being written.
    std::vector<std::unique_ptr<Installation>> installs;
    for (const auto& c : cases) {
        installs.push_back(std::make_unique<Installation>());
        c.arrange(*installs.back());
    }
    std::vector<std::future<ToolResult>> runs;
    for (const auto& install : installs) {
        runs.push_back(std::async(std::launch::async,
                                  [&install = *install] { return install.Run({"version"}); }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Installation& install = *installs[i];
        const ToolResult result = runs[i].get();
        std::string reason = cases[i].reason;
        if (const size_t at = reason.find('$'); at != std::string::npos) {
            reason.replace(at, 1, install.Root().string());
        }
        if (const size_t at = reason.find('%'); at != std::string::npos) {
            std::ifstream in(install.FilesFolder() / "launches");
            const std::string launches((std::istreambuf_iterator<char>(in)), {});
            ASSERT_EQ(std::count(launches.begin(), launches.end(), '\n'), 1) << launches;
            reason.replace(at, 1, launches.substr(0, launches.size() - 1));
        }
        EXPECT_FALSE(result.timedOut) << cases[i].name;
        EXPECT_EQ(result.err, "- " + reason + "\n- Init failed\n") << cases[i].name;
        EXPECT_EQ(result.out, "") << cases[i].name;
        EXPECT_EQ(result.exitCode, 255) << cases[i].name;
        EXPECT_TRUE(install.DaemonProcesses().empty()) << cases[i].name;
    }
}

// A daemon whose start-up repair is long (new asset folders to adopt, as a restored backup
// leaves them; its start held here at the scripted start gate until the test has seen the
// tool wait) is waited for: the tool says so on standard error once the wait passes a few
// seconds, and runs the command when the daemon serves, with the adopted asset.
TEST(StartupE2E, ARepairingDaemonIsWaitedFor) {
    Installation install;
    for (const char* id : {"1", "2", "3"}) {
        install.WriteFile(std::string("UserData/local/asset_") + id + "/config.txt",
                          std::string("kuid <kuid:12:") + id +
                              ">\nkind \"scenery\"\nusername \"Asset " + id + "\"\n");
    }
    const fs::path gate = install.FilesFolder() / "gate";
    install.SetDaemonScript("start-gate \"" + gate.string() + "\"\n");
    // The tool's standard error goes to a file the test can read while the tool runs.
    const fs::path errors = install.FilesFolder() / "errors.txt";
    auto run = std::async(std::launch::async, [&] {
        return install.RunProgram("/bin/sh",
                                  {"-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errors.string(),
                                   install.Tool().string(), "status", "<kuid:12:2>"});
    });
    const auto errorText = [&errors] {
        std::ifstream in(errors);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const bool waiting = e2e::WaitFor([&] { return errorText().find("Waiting") == 0; });
    std::ofstream(gate) << "";
    const ToolResult result = run.get();
    ASSERT_TRUE(waiting) << errorText();
    const std::vector<pid_t> daemons = install.DaemonProcesses();
    ASSERT_EQ(daemons.size(), 1u);
    EXPECT_EQ(errorText(), "Waiting for the asset-database daemon process " +
                               std::to_string(daemons[0]) +
                               ": it is starting, reading and repairing the database in " +
                               (install.Root() / "UserData").string() + ".\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("+ <kuid:12:2> : ", 0), 0u) << result.out;
}

// A lock file of the user's own whose mode shuts the user out is mended by the daemon, which
// then serves (as root no mode shuts anyone out, and the file is left as it is).
TEST(StartupE2E, AnOwnLockFileOfTheWrongModeDoesNotStopTheDaemon) {
    for (const fs::perms mode : {fs::perms::none, fs::perms::owner_read | fs::perms::group_read |
                                                      fs::perms::others_read}) {
        Installation install;
        const fs::path lock = install.WriteFile("UserData/kavdaemon.lock", "");
        fs::permissions(lock, mode);
        const ToolResult result = install.Run({"version"});
        EXPECT_EQ(result.out, kVersionOutput) << result.err;
        EXPECT_EQ(result.exitCode, 0);
        const fs::perms ownerAccess = fs::perms::owner_read | fs::perms::owner_write;
        if (geteuid() != 0) {
            EXPECT_EQ(fs::status(lock).permissions() & ownerAccess, ownerAccess);
        }
    }
}

// "-nokavclient", in any case and anywhere among the arguments, still connects; only the
// handshake's flag changes. The first run launches the daemon and makes UserData, the later
// ones find the same daemon.
TEST(StartupE2E, NoKavClientChangesOnlyTheHandshakeFlag) {
    Installation install;
    install.RecordDaemon();
    struct {
        std::vector<std::string> args;
        std::string out;
        const char* flag;
    } cases[] = {
        {{"version"}, kVersionOutput, "flag=1"},
        {{"version", "-nokavclient"}, kVersionOutput, "flag=0"},
        {{"echo", "a", "-NoKavClient"}, "a -NoKavClient \nOK (0 Errors, 0 Warnings)\n", "flag=0"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToolResult result = install.Run(cases[i].args);
        EXPECT_EQ(result.out, cases[i].out) << i;
        EXPECT_EQ(result.err, "") << i;
        EXPECT_EQ(result.exitCode, 0) << i;
        ASSERT_TRUE(AwaitRecordLines(install, "handshake ", i + 1)) << i;
        const std::string handshake = RecordLines(install, "handshake ")[i];
        EXPECT_NE(handshake.find(" version=330 build=49933 "), std::string::npos) << handshake;
        EXPECT_NE(handshake.find(cases[i].flag), std::string::npos) << handshake;
    }
    EXPECT_EQ(install.DaemonProcesses().size(), 1u);
    for (const char* folder :
         {"cache/bookmarks", "local", "original", "editing", "settings", "trash"})
        EXPECT_TRUE(fs::is_directory(install.Root() / "UserData" / folder)) << folder;
}

// A batch file runs between one start-up and one shut-down: one handshake, one goodbye.
TEST(StartupE2E, BatchLinesShareOneConnection) {
    Installation install;
    install.RecordDaemon();
    const fs::path batch = install.WriteFile("batch.txt", "version\nversion\n");
    const ToolResult result = install.Run({"@" + batch.string()});
    EXPECT_EQ(result.out, std::string(kVersionOutput) + "\n" + kVersionOutput + "\n");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(AwaitRecordLines(install, "goodbye ", 1));
    EXPECT_EQ(RecordLines(install, "handshake ").size(), 1u);
    EXPECT_EQ(RecordLines(install, "goodbye ").size(), 1u);
}

// The render kernel retries once with the null renderer; when that fails too, start-up
// ends before the daemon is ever launched.
TEST(StartupE2E, RenderKernelFallsBackToTheNullRendererOnce) {
    struct {
        const char* failure;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int exitCode;
    } cases[] = {
        {"opengl", {"version"}, kVersionOutput, kRetryLine, 0},
        {"OpenGL", {"version", "NORENDER"}, kVersionOutput, "", 0},
        {"all",
         {"version"},
         "",
         std::string(kRetryLine) + "- Unable to initialize render system\n\n- Init failed\n",
         255},
    };
    for (const auto& c : cases) {
        Installation install;
        install.SetEnv("KIV_RENDER_FAIL", c.failure);
        const ToolResult result = install.Run(c.args);
        EXPECT_EQ(result.out, c.out) << c.failure;
        EXPECT_EQ(result.err, c.err) << c.failure;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.failure;
        EXPECT_EQ(install.DaemonProcesses().empty(), c.exitCode != 0) << c.failure;
    }
}

// The language stored in the daemon's settings chooses the interface text file, which is
// loaded during start-up; the log ("-kivlog", on standard output) names a file that is
// missing. Without a stored language, or with one the tool does not know, English stays.
TEST(StartupE2E, TheDaemonsLanguageSettingChoosesTheInterfaceText) {
    const std::string missing = "InterfaceTextDB> Unable to read interface file ";
    struct {
        const char* language; // null: no setting
        std::string logged;   // "": no missing file
    } cases[] = {
        {nullptr, ""},
        {"FR", missing + "'interfaceFrench.chump'"},
        {"de", missing + "'interfaceGerman.chump'"},
        {"SE", ""},
    };
    for (const auto& c : cases) {
        const std::string label = c.language ? c.language : "none";
        Installation install;
        if (c.language)
            install.SetDaemonScript(std::string("settings { internet { language \"") + c.language +
                                    "\" } }\n");
        install.RecordDaemon();
        const ToolResult result = install.Run({"version", "-kivlog"});
        EXPECT_EQ(result.exitCode, 0) << label << result.err;
        EXPECT_NE(result.out.find(kVersionOutput), std::string::npos) << label;
        if (c.logged.empty()) {
            EXPECT_EQ(result.out.find(missing), std::string::npos) << label << result.out;
        } else {
            EXPECT_NE(result.out.find(c.logged), std::string::npos) << label << result.out;
        }
        EXPECT_EQ(RecordLines(install, "request 1 id=102 ").size(), 1u) << label;
    }
}

} // namespace
