// scripts/run, scripts/build and scripts/test as a newcomer sees them, on a copy of the
// project's scripts whose setup, cmake, ctest and tool are small stand-ins: what setup
// installs is shown, a build with nothing to do prints nothing, scripts/build shows the
// progress of a build with work, scripts/run says it builds and shows the progress only when
// the build fails, and builds again only when the source tree changed or a file the build
// installed went missing or was changed (a fresh clone's second run builds nothing); the
// tool's own output stays alone on standard output. A build that fails says why, whatever
// step failed. The project lies in a folder named "k[1] x", which a glob or find's -path
// would read as a pattern.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

// cmake: configuring makes the build folder and notes its arguments in FAKE_CONFIGURES when
// that is set, or with FAKE_CONFIGURE_FAIL set fails as a project with no sources; a build
// notes its call in FAKE_CALLS, installs the stand-in tool when the folder has none, first
// checks the globbed folders, as CMake's does, then has nothing to do (a build of everything
// still runs the checks of the installation, as the project's does), or with FAKE_WORK set
// two steps and a check, or with FAKE_FAIL set a step that fails.
constexpr const char* kFakeCmake = R"(#!/usr/bin/env bash
if [ "$1" != "--build" ]; then
  [ -n "${FAKE_CONFIGURES:-}" ] && echo "$*" >>"$FAKE_CONFIGURES"
  if [ -n "${FAKE_CONFIGURE_FAIL:-}" ]; then
    echo "CMake Error at CMakeLists.txt:52 (add_library): No SOURCES given to target: engine" >&2
    exit 1
  fi
  while [ $# -gt 0 ]; do
    if [ "$1" = "-B" ]; then mkdir -p "$2/dist"; touch "$2/build.ninja"; fi
    shift
  done
  exit 0
fi
echo build >>"$FAKE_CALLS"
if [ ! -e "$2/dist/KodrinUtil" ]; then
  mkdir -p "$2/dist"
  printf '#!/usr/bin/env bash\necho "Build 49933"\n' >"$2/dist/KodrinUtil"
  chmod +x "$2/dist/KodrinUtil"
fi
echo "[0/2] Re-checking globbed directories..."
if [ -n "${FAKE_FAIL:-}" ]; then
  echo "[1/2] Building CXX object client/main.cpp.o"
  echo "client/main.cpp:3:1: error: expected ';'"
  exit 1
fi
if [ -z "${FAKE_WORK:-}" ]; then
  if [ "${3:-}" = --target ]; then echo "ninja: no work to do."; exit 0; fi
  echo "[1/3] Checking the installed data files"
  echo "[2/3] Checking the installed script libraries"
  echo "[3/3] Checking the installed program bin/kavdaemon"
  exit 0
fi
echo "[1/3] Building CXX object client/main.cpp.o"
echo "[2/3] Linking CXX executable KodrinUtil"
echo "[3/3] Checking the installed data files"
)";

// setup: says what it installs, and with FAKE_SETUP_FAIL set fails as one that waited too
// long for the package manager.
constexpr const char* kFakeSetup = R"(#!/usr/bin/env bash
echo "setup: installing g++ cmake"
if [ -n "${FAKE_SETUP_FAIL:-}" ]; then
  echo "setup: the package manager is still busy after 600 seconds" >&2
  exit 1
fi
)";

constexpr const char* kBuildingNote = "Building (the first time takes a few minutes)...\n";
constexpr const char* kSetupNote = "setup: installing g++ cmake\n";

class NewcomerScriptsE2E : public testing::Test {
  protected:
    void SetUp() override {
        const fs::path scripts = Project() / "scripts";
        fs::create_directories(scripts);
        for (const char* name : {"build", "run", "test"}) {
            fs::copy_file(test_support::SourceTree() / "scripts" / name, scripts / name);
            fs::permissions(scripts / name, fs::perms::owner_all);
        }
        Executable(scripts / "setup", kFakeSetup);
        Executable(Tools() / "cmake", kFakeCmake);
        Executable(Tools() / "ctest", "#!/usr/bin/env bash\necho \"100% tests passed\"\n");
        Executable(Project() / "build" / "dist" / "KodrinUtil",
                   "#!/usr/bin/env bash\necho \"Build 49933\"\n");
        fs::create_directories(Project() / "build");
        std::ofstream(Project() / "build" / "build.ninja");
        Executable(Project() / "client" / "main.cpp", "int main() {}\n");
        install_.SetEnv("PATH", Tools().string() + ":" + std::getenv("PATH"));
        for (const char* name :
             {"KODRIN_BUILD_DIR", "KODRIN_TARGET", "KODRIN_BUILD_LOG", "FAKE_WORK", "FAKE_FAIL",
              "FAKE_SETUP_FAIL", "FAKE_CONFIGURE_FAIL", "CI"}) {
            install_.SetEnv(name, "");
        }
        install_.SetEnv("FAKE_CALLS", Calls().string());
    }

    // How many builds the stand-in cmake ran so far.
    int Builds() const {
        std::ifstream in(Calls());
        int count = 0;
        for (std::string line; std::getline(in, line);)
            ++count;
        return count;
    }

    fs::path Project() const { return install_.FilesFolder() / "k[1] x"; }
    fs::path Tools() const { return install_.FilesFolder() / "tools"; }
    fs::path Calls() const { return install_.FilesFolder() / "cmake-calls.txt"; }

    static void Executable(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        fs::permissions(path, fs::perms::owner_all);
    }

    ToolResult Script(const char* name, const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {(Project() / "scripts" / name).string()};
        all.insert(all.end(), args.begin(), args.end());
        const ToolResult result = install_.RunProgram("/bin/bash", all, Project());
        EXPECT_FALSE(result.timedOut) << name;
        return result;
    }

    Installation install_;
};

TEST_F(NewcomerScriptsE2E, FirstRunSaysItBuildsAndShowsWhatSetupInstallsButNoProgress) {
    install_.SetEnv("FAKE_WORK", "1");
    const ToolResult result = Script("run", {"version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Build 49933\n");
    EXPECT_EQ(result.err, std::string(kBuildingNote) + kSetupNote);
    EXPECT_EQ(Builds(), 1);
}

TEST_F(NewcomerScriptsE2E, RunBuildsAgainOnlyWhenTheSourceTreeChanged) {
    ASSERT_EQ(Script("run", {"version"}).exitCode, 0);
    ASSERT_EQ(Builds(), 1);

    const ToolResult unchanged = Script("run", {"version"});
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.err;
    EXPECT_EQ(unchanged.out, "Build 49933\n");
    EXPECT_EQ(unchanged.err, "");
    EXPECT_EQ(Builds(), 1);

    // What the tool writes into its installation is no change of the sources.
    Executable(Project() / "build" / "dist" / "UserData" / "state.txt", "assets\n");
    ASSERT_EQ(Script("run", {"version"}).exitCode, 0);
    EXPECT_EQ(Builds(), 1);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"an edited file",
         [&] { std::ofstream(Project() / "client" / "main.cpp", std::ios::app) << "//\n"; }},
        {"a new file", [&] { Executable(Project() / "client" / "new_command.cpp", "\n"); }},
        {"a new file in a new folder",
         [&] { Executable(Project() / "script_natives" / "a.cpp", "\n"); }},
        {"a removed file", [&] { fs::remove(Project() / "client" / "new_command.cpp"); }},
        // The build installs a folder linked below data/ as if it were there.
        {"a folder linked below data",
         [&] {
             Executable(install_.FilesFolder() / "textures" / "brick.texture.txt", "Primary=a\n");
             fs::create_directories(Project() / "data");
             fs::create_directory_symlink(install_.FilesFolder() / "textures",
                                          Project() / "data" / "textures");
         }},
        {"a file edited in the linked folder",
         [&] {
             std::ofstream(install_.FilesFolder() / "textures" / "brick.texture.txt", std::ios::app)
                 << "Tile=st\n";
         }},
        // The build stops on a link loop below data/ with its path: the run must build (and
        // so say so) rather than run the installation the loop's files never reach.
        {"a link loop in the linked folder",
         [&] {
             fs::create_directory_symlink(install_.FilesFolder() / "textures",
                                          install_.FilesFolder() / "textures" / "up");
         }},
        {"the linked folder removed", [&] { fs::remove(Project() / "data" / "textures"); }},
    };
    int builds = 1;
    for (const auto& [what, change] : changes) {
        change();
        const ToolResult result = Script("run", {"version"});
        EXPECT_EQ(result.exitCode, 0) << what << "\n" << result.err;
        EXPECT_EQ(result.err, std::string(kBuildingNote) + kSetupNote) << what;
        EXPECT_EQ(Builds(), ++builds) << what;
    }
}

// The build's own lists name what it installed besides the programs: the data files, and
// the script libraries with their sources.
TEST_F(NewcomerScriptsE2E, RunBuildsAgainWhenAnInstalledFileWentMissingOrWasChanged) {
    const fs::path build = Project() / "build";
    const fs::path dist = build / "dist";
    for (const char* installed : {"bin/kavdaemon", "bin/kodrin_nvtt.so", "data/interfacetext.txt",
                                  "VAVIrov/kind.txt", "scripts/soup.gs", "libraries/soup.gsl"}) {
        Executable(dist / installed, "installed\n");
    }
    std::ofstream(build / "installed_data.txt") << "data/interfacetext.txt\nVAVIrov/kind.txt\n";
    std::ofstream(build / "installed_script_libraries.txt") << std::string(64, 'a') << " soup\n";
    ASSERT_EQ(Script("run", {"version"}).exitCode, 0);
    ASSERT_EQ(Builds(), 1);

    // Files of the user's own beside the installed ones are no change of the installation.
    Executable(dist / "data" / "mine.txt", "mine\n");
    Executable(dist / "libraries" / "mine.gsl", "mine\n");
    ASSERT_EQ(Script("run", {"version"}).exitCode, 0);
    EXPECT_EQ(Builds(), 1);

    // A changed file keeps its size and its time, as cp -p of a copy made at once leaves it.
    const auto changed = [&](const fs::path& file) {
        const fs::file_time_type time = fs::last_write_time(file);
        std::ofstream(file, std::ios::binary | std::ios::in) << "X";
        fs::last_write_time(file, time);
    };
    // Other bytes of the same size under the same time, renamed into place as rsync -a does.
    const auto replaced = [&](const fs::path& file) {
        const fs::path replacement = file.string() + ".new";
        std::ofstream(replacement, std::ios::binary) << "Installed\n";
        fs::last_write_time(replacement, fs::last_write_time(file));
        fs::rename(replacement, file);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a removed data file", [&] { fs::remove(dist / "data" / "interfacetext.txt"); }},
        {"a removed template", [&] { fs::remove(dist / "VAVIrov" / "kind.txt"); }},
        {"a removed script library", [&] { fs::remove(dist / "libraries" / "soup.gsl"); }},
        {"a changed script source", [&] { changed(dist / "scripts" / "soup.gs"); }},
        {"a changed daemon", [&] { changed(dist / "bin" / "kavdaemon"); }},
        {"a daemon replaced by another file", [&] { replaced(dist / "bin" / "kavdaemon"); }},
        {"a removed texture module", [&] { fs::remove(dist / "bin" / "kodrin_nvtt.so"); }},
        {"a source edited under an old time", [&] { changed(Project() / "client" / "main.cpp"); }},
    };
    int builds = 1;
    for (const auto& [what, change] : changes) {
        change();
        const ToolResult rebuilt = Script("run", {"version"});
        EXPECT_EQ(rebuilt.exitCode, 0) << what << "\n" << rebuilt.err;
        EXPECT_EQ(rebuilt.err, std::string(kBuildingNote) + kSetupNote) << what;
        EXPECT_EQ(Builds(), ++builds) << what;
    }
    ASSERT_EQ(Script("run", {"version"}).exitCode, 0);
    EXPECT_EQ(Builds(), builds) << "built again with nothing changed";
}

// A fresh clone has no build folder: making it is no change of the sources.
TEST_F(NewcomerScriptsE2E, RunTwiceInAFreshCloneBuildsOnce) {
    fs::remove_all(Project() / "build");
    install_.SetEnv("FAKE_WORK", "1");
    const ToolResult first = Script("run", {"version"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, std::string(kBuildingNote) + kSetupNote);

    const ToolResult second = Script("run", {"version"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "Build 49933\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(Builds(), 1);
}

TEST_F(NewcomerScriptsE2E, FailedBuildShowsItsLogRunsNothingAndIsTriedAgain) {
    install_.SetEnv("FAKE_FAIL", "1");
    const ToolResult failed = Script("run", {"version"});
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.rfind(std::string(kBuildingNote) + kSetupNote, 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find("[1/2] Building CXX object client/main.cpp.o\n"
                              "client/main.cpp:3:1: error: expected ';'\n"),
              std::string::npos)
        << failed.err;

    install_.SetEnv("FAKE_FAIL", "");
    const ToolResult fixed = Script("run", {"version"});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
    EXPECT_EQ(fixed.out, "Build 49933\n");
    EXPECT_EQ(Builds(), 2);
}

// A build that fails before its progress begins (setup, configuring) says why all the same,
// and never shows the log of an earlier build.
TEST_F(NewcomerScriptsE2E, FailedBuildSaysWhyWhicheverStepFailed) {
    fs::remove(Project() / "build" / "build.ninja");
    const std::string log = (Project() / "build" / "run-build.log").string();
    const struct {
        const char* step;
        const char* variable;
        std::string err;
    } cases[] = {
        {"configuring", "FAKE_CONFIGURE_FAIL",
         "CMake Error at CMakeLists.txt:52 (add_library): No SOURCES given to target: engine\n"
         "Build failed (its log: " +
             log + ")\n"},
        {"setup", "FAKE_SETUP_FAIL",
         "setup: the package manager is still busy after 600 seconds\n"
         "Build failed before it began its log: the lines above say why\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        install_.SetEnv(c.variable, "1");
        const ToolResult failed = Script("run", {"version"});
        install_.SetEnv(c.variable, "");
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err, std::string(kBuildingNote) + kSetupNote + c.err);
    }
    EXPECT_EQ(Builds(), 0);
}

TEST_F(NewcomerScriptsE2E, BuildWithWorkShowsItsProgressOnStandardError) {
    install_.SetEnv("FAKE_WORK", "1");
    const ToolResult result = Script("build");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, (Project() / "build").string() + "\n");
    EXPECT_EQ(result.err, std::string(kSetupNote) + "[1/3] Building CXX object client/main.cpp.o\n"
                                                    "[2/3] Linking CXX executable KodrinUtil\n");
}

TEST_F(NewcomerScriptsE2E, BuildWithNothingToDoPrintsOnlyWhatSetupInstalls) {
    for (const char* target : {"", "test_daemon"}) {
        SCOPED_TRACE(std::string("KODRIN_TARGET=") + target);
        install_.SetEnv("KODRIN_TARGET", target);
        const ToolResult result = Script("build");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, kSetupNote);
    }
}

// Warnings are errors exactly when CI is set, on every build: a folder configured the other
// way is configured again with the setting, and one configured this way is left alone.
TEST_F(NewcomerScriptsE2E, BuildSetsWarningsAsErrorsOnAnExistingFolderExactlyUnderCI) {
    const fs::path configures = install_.FilesFolder() / "configures.txt";
    install_.SetEnv("FAKE_CONFIGURES", configures.string());
    const struct {
        const char* ci;
        const char* cached;
        const char* configured; // empty: not configured again
    } cases[] = {
        {"true", "OFF", "-DKODRIN_WERROR=ON"},
        {"true", "ON", ""},
        {"", "ON", "-DKODRIN_WERROR=OFF"},
        {"", "OFF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CI=") + c.ci + ", cached " + c.cached);
        install_.SetEnv("CI", c.ci);
        std::ofstream(Project() / "build" / "CMakeCache.txt")
            << "KODRIN_WERROR:BOOL=" << c.cached << "\n";
        fs::remove(configures);
        ASSERT_EQ(Script("build").exitCode, 0);
        std::ifstream in(configures);
        const std::string line((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (*c.configured == '\0') {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_NE(line.find(c.configured), std::string::npos) << line;
        }
    }
}

TEST_F(NewcomerScriptsE2E, TestShowsWhatSetupInstalls) {
    const ToolResult result = Script("test");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, kSetupNote);
    EXPECT_EQ(result.out, "100% tests passed\n");
}

} // namespace
