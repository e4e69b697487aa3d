// The daemon's settings from arguments and environment, and the database path it derives
// from its working folder.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "daemon/server/daemon_command_line.h"
#include "daemon/server/installation_paths.h"

namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> environment;

// Stands in for getenv: an unset name gives null, so the parser can tell a missing variable from
// one set to an empty string, which the fourth case expects to leave the 5min default.
const char* Lookup(const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(DaemonCommandLine, ArgumentsWinOverTheEnvironment) {
    // Each case gives the arguments after the program name, the environment, and the expected
    // record path, idle time and busy wait; with nothing given the record path is empty, idle is
    // 5min and busy wait stays unset.
    const struct {
        std::vector<const char*> arguments;
        std::map<std::string, std::string> variables;
        std::string record;
        std::chrono::milliseconds idle;
        std::optional<std::chrono::milliseconds> busy;
    } cases[] = {
        {{}, {}, "", 5min, std::nullopt},
        {{},
         {{"KAVDAEMON_RECORD", "r.txt"}, {"KAVDAEMON_IDLE_MS", "250"}},
         "r.txt",
         250ms,
         std::nullopt},
        {{"--record", "a.txt", "--idle-ms", "0"},
         {{"KAVDAEMON_RECORD", "r.txt"}, {"KAVDAEMON_IDLE_MS", "x"}},
         "a.txt",
         0ms,
         std::nullopt},
        {{}, {{"KAVDAEMON_IDLE_MS", ""}}, "", 5min, std::nullopt},
        {{"--busy-ms", "20"}, {{"KAVDAEMON_BUSY_MS", "x"}}, "", 5min, 20ms},
        {{}, {{"KAVDAEMON_BUSY_MS", "0"}}, "", 5min, 0ms},
    };
    // The third and fifth cases set an unparseable "x" in the environment, yet the parse succeeds
    // because the argument for the same setting is used instead.
    for (const auto& c : cases) {
        environment = c.variables;
        // The program name comes first, so the parser sees the arguments from index 1 as a real
        // main would.
        std::vector<const char*> argv = {"kavdaemon"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        DaemonCommandLine settings;
        std::string error;
        ASSERT_TRUE(ParseDaemonCommandLine(static_cast<int>(argv.size()), argv.data(), Lookup,
                                           settings, error))
            << error;
        EXPECT_EQ(settings.recordPath, c.record);
        EXPECT_EQ(settings.idleTime, c.idle);
        EXPECT_EQ(settings.busyWait, c.busy);
    }
    // The table is global, so it is cleared here to keep these variables out of any later test.
    environment.clear();
}

TEST(DaemonCommandLine, RefusesWhatItCannotUse) {
    environment.clear();
    // Each must fail with a message: a negative value, trailing letters, a number too large to
    // hold, one millisecond past 365 days (365 × 86,400,000 = 31,536,000,000), a leading space, an
    // option with no value, an unknown option, and a negative busy wait.
    const std::vector<std::vector<const char*>> cases = {
        {"--idle-ms", "-5"},          {"--idle-ms", "12x"}, {"--idle-ms", "99999999999999999999"},
        {"--idle-ms", "31536000001"}, {"--idle-ms", " 5"},  {"--record"},
        {"--verbose", "1"},           {"--busy-ms", "-1"},
    };
    for (const auto& arguments : cases) {
        std::vector<const char*> argv = {"kavdaemon"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        DaemonCommandLine settings;
        std::string error;
        EXPECT_FALSE(ParseDaemonCommandLine(static_cast<int>(argv.size()), argv.data(), Lookup,
                                            settings, error))
            << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

// The working folder's parent gets UserData\assets.tdx in backslash form: a trailing slash and a
// "." segment change nothing, "/bin" has the root as parent, and "/" or "" has no parent and gives
// an empty path.
TEST(InstallationPaths, DatabasePathOfTheWorkingFolder) {
    const struct {
        const char* workingFolder;
        const char* databasePath;
    } cases[] = {
        {"/opt/Kodrin/bin", "\\opt\\Kodrin\\UserData\\assets.tdx"},
        {"/opt/Kodrin/bin/", "\\opt\\Kodrin\\UserData\\assets.tdx"},
        {"/home/a b/x/./bin", "\\home\\a b\\x\\UserData\\assets.tdx"},
        {"/bin", "\\UserData\\assets.tdx"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatabasePathOfWorkingFolder(Kiv::File::Path(c.workingFolder)).View(),
                  c.databasePath)
            << c.workingFolder;
    }
}

} // namespace
