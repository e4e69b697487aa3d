// The stand-in daemon keeps the user's data and says why it refuses, seen through the
// installed tool: refusals printed as the daemon's error notes, an install over an asset
// open for editing keeping the edits in the trash, the leftovers of a killed daemon cleared
// at the next start (an orphan edit copy kept in the trash), commits of an edit copy without
// the asset's config refused, one daemon per database whatever IPC folder a client uses (and
// a clear error when the daemon's holder or discovery files were removed, or when it is
// stopped and answers nothing), an
// archive racing an install never left short, files an archive may not install named, every
// author listed, and new KUIDs on a fresh installation.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::ToolResult;

const char kSeed[] = R"(localuser
{
  user 12
  next 100
}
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
    }
  }
}
)";

const std::string kOneError = "OK (1 Errors, 0 Warnings)\n";
const char kEditedConfig[] = "kuid <kuid:12:1>\nkind \"scenery\"\nusername \"Coal bunker\"\n";

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr int kRaceFiles = 60;

size_t FileCount(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) ++count;
    }
    return count;
}

class DaemonSafetyE2E : public testing::Test {
  protected:
    ToolResult Run(const std::vector<std::string>& args) {
        const ToolResult result = install_.Run(args);
        EXPECT_FALSE(result.timedOut) << args[0];
        return result;
    }
    fs::path UserData(const std::string& relative) const {
        return install_.Root() / "UserData" / relative;
    }
    bool Contains(const std::string& text, const std::string& part) const {
        return text.find(part) != std::string::npos;
    }

    Installation install_;
};

TEST_F(DaemonSafetyE2E, EveryRefusalIsPrintedWithItsCause) {
    install_.SetDaemonScript(kSeed);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"commit", "<kuid:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError},
        {{"revert", "<kuid:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError},
        {{"delete", "<kuid:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError},
        {{"validate", "<kuid:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError},
        {{"edit", "<kuid:12:9>"}, "- <kuid:12:9> : Unknown AssetID.\n" + kOneError},
        {{"revert", "<kuid:12:1>"},
         "- <kuid:12:1> : The asset is not open for editing.\n" + kOneError},
    };
    for (const auto& step : cases) {
        const ToolResult result = Run(step.args);
        EXPECT_EQ(result.out, step.out) << step.args[0];
        EXPECT_EQ(result.exitCode, 255) << step.args[0];
    }
}

TEST_F(DaemonSafetyE2E, InstallingOverAnEditKeepsTheEditsInTheTrash) {
    install_.SetDaemonScript(kSeed);
    ASSERT_EQ(Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    Write(UserData("editing/coal_shed/notes.txt"), "my unsaved edit\n");
    const fs::path source = install_.FilesFolder() / "Shed";
    Write(source / "config.txt", "kuid <kuid:12:1>\nkind \"scenery\"\nusername \"Coal shed\"\n");

    const ToolResult result = Run({"installfrompath", source.string()});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("! <kuid:12:1> : Coal shed was open for editing: replaced.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(FileText(UserData("trash/kuid_12_1_0-edited/notes.txt")), "my unsaved edit\n");
    EXPECT_NE(result.out.find(UserData("trash/kuid_12_1_0-edited").string()), std::string::npos);
}

// A killed daemon left a half-built asset folder in "local" and a staging folder whose
// number is now a live process's (the test's own): both are cleared at the next start, and
// the asset installs under its plain folder name.
TEST_F(DaemonSafetyE2E, LeftoversOfAKilledDaemonAreClearedAtStart) {
    Write(UserData("local/kuid_12_5_0/half.txt"), "half\n");
    Write(UserData("installing/" + std::to_string(getpid()) + "_1/1/config.txt"), "kuid\n");
    const fs::path source = install_.FilesFolder() / "Lamp";
    Write(source / "config.txt", "kuid <kuid:12:5>\nkind \"scenery\"\nusername \"Lamp\"\n");

    ASSERT_EQ(Run({"installfrompath", source.string()}).exitCode, 0);
    EXPECT_EQ(FileText(UserData("trash/kuid_12_5_0.unadopted/half.txt")), "half\n");
    EXPECT_TRUE(fs::exists(UserData("local/kuid_12_5_0/config.txt")));
    EXPECT_FALSE(fs::exists(UserData("local/kuid_12_5_0/half.txt")));
    EXPECT_FALSE(fs::exists(UserData("installing/" + std::to_string(getpid()) + "_1")));
}

// The files an archive install leaves out (a type archives do not carry, a name outside
// their safe alphabet) are named when the archive is written, and again when it installs.
TEST_F(DaemonSafetyE2E, AnArchivesSkippedFilesAreNamed) {
    const fs::path source = install_.FilesFolder() / "Box";
    Write(source / "config.txt", "kuid <kuid:12:7>\nkind \"scenery\"\nusername \"Box\"\n");
    Write(source / "notes.doc", "not an archive type\n");
    Write(source / "art/~draft.txt", "a name archives refuse\n");
    Write(source / "ok.txt", "kept\n");
    ASSERT_EQ(Run({"installfrompath", source.string()}).exitCode, 0);
    const fs::path archive = install_.FilesFolder() / "Box.cdp";
    const ToolResult created = Run({"createcdp", archive.string(), "<kuid:12:7>"});
    const std::string leftOut = " is archived, but an install of the archive leaves it out: "
                                "archives may not install it.\n";
    EXPECT_EQ(created.out, "! <kuid:12:7> : The file art/~draft.txt" + leftOut +
                               "! <kuid:12:7> : The file notes.doc" + leftOut +
                               "OK (0 Errors, 2 Warnings)\n");
    ASSERT_EQ(created.exitCode, 0);

    const ToolResult result = Run({"installcdp", archive.string()});
    EXPECT_NE(result.out.find("! <kuid:12:7> : Skipped the file notes.doc: archives may not "
                              "install it.\n"),
              std::string::npos)
        << result.out;
}

// No script seeds a local user or an author name.
TEST_F(DaemonSafetyE2E, AFreshInstallationListsAuthorsAndGivesKuids) {
    for (int i = 1; i <= 3; ++i) {
        const fs::path source = install_.FilesFolder() / ("a" + std::to_string(i));
        Write(source / "config.txt",
              "kuid <kuid:77:" + std::to_string(i) + ">\nkind \"scenery\"\nusername \"A\"\n");
        ASSERT_EQ(Run({"installfrompath", source.string()}).exitCode, 0);
    }
    ToolResult result = Run({"authors"});
    EXPECT_EQ(result.out, "author 77\nOK (0 Errors, 0 Warnings)\n");
    EXPECT_EQ(result.exitCode, 0);

    result = Run({"generatekuid"});
    EXPECT_EQ(result.out, "<KUID2:500000:1:0>\nOK (0 Errors, 0 Warnings)\n");
    EXPECT_EQ(result.exitCode, 0);
    result = Run({"generatekuid"});
    EXPECT_EQ(result.out, "<KUID2:500000:2:0>\nOK (0 Errors, 0 Warnings)\n");
}

TEST_F(DaemonSafetyE2E, ACommitWithoutTheAssetsConfigIsRefusedAndLosesNothing) {
    install_.SetDaemonScript(kSeed);
    const fs::path copy = UserData("editing/coal_shed");
    const fs::path config = copy / "config.txt";
    const struct {
        const char* name;
        const char* config; // nullptr: no config.txt at all
        std::string reason;
    } cases[] = {
        {"missing", nullptr,
         "its edit copy " + copy.string() + " holds neither config.chump nor config.txt"},
        {"another kuid", "kuid <kuid:12:2>\nkind \"scenery\"\nusername \"Other\"\n",
         config.string() + " names <kuid:12:2>, not the asset being committed"},
        {"garbled", "this is no config at all\n",
         config.string() + " names neither the asset's KUID nor its kind"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run({"edit", "<kuid:12:1>"}).exitCode, 0) << c.name;
        const std::string installed = FileText(UserData("local/coal_shed/config.txt"));
        Write(copy / "notes.txt", "my edit\n");
        fs::remove(config);
        if (c.config) Write(config, c.config);

        const ToolResult result = Run({"commit", "<kuid:12:1>"});
        EXPECT_EQ(result.exitCode, 255) << c.name;
        EXPECT_EQ(result.out, "- <kuid:12:1> : Cannot commit the asset: " + c.reason +
                                  ".\nOK (1 Errors, 0 Warnings)\n")
            << c.name;
        EXPECT_EQ(FileText(UserData("local/coal_shed/config.txt")), installed) << c.name;
        EXPECT_FALSE(fs::exists(UserData("local/coal_shed/notes.txt"))) << c.name;
        EXPECT_EQ(FileText(copy / "notes.txt"), "my edit\n") << c.name;
        // Still open for editing: a revert finds the edit copy.
        EXPECT_EQ(Run({"revert", "<kuid:12:1>"}).exitCode, 0) << c.name;
    }
}

TEST_F(DaemonSafetyE2E, AKilledRunsEditCopyIsKeptInTheTrash) {
    Write(UserData("editing/kuid_12_5_0/work.txt"), "unsaved work\n");
    Write(UserData("trash/kuid_12_5_0/old.txt"), "the last installed copy\n");
    install_.SetDaemonScript(kSeed);
    ASSERT_EQ(Run({"status", "<kuid:12:1>"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(UserData("editing/kuid_12_5_0")));
    EXPECT_EQ(FileText(UserData("trash/kuid_12_5_0-edited.unadopted/work.txt")), "unsaved work\n");
    EXPECT_EQ(FileText(UserData("trash/kuid_12_5_0/old.txt")), "the last installed copy\n");
}

// One database, one daemon: a client whose IPC folder leads to no daemon while another
// serves the database fails at once, naming that daemon, and launches none; a daemon started
// through another IPC folder stands down; the edit made through the serving one is kept.
TEST_F(DaemonSafetyE2E, AnotherIpcFolderGetsAClearErrorAndTheEditIsKept) {
    install_.SetDaemonScript(kSeed);
    ASSERT_EQ(Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    const std::vector<pid_t> serving = install_.DaemonProcesses();
    ASSERT_EQ(serving.size(), 1u);
    Write(UserData("editing/coal_shed/config.txt"), kEditedConfig);

    const fs::path otherIpc = install_.FilesFolder() / "other-ipc";
    install_.SetEnv("KODRIN_IPC_DIR", otherIpc.string());
    const ToolResult refused = Run({"commit", "<kuid:12:1>"});
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(Contains(refused.err,
                         "is served by the daemon process " + std::to_string(serving[0]) +
                             ", found through the IPC folder " + install_.IpcFolder().string()))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "set KODRIN_IPC_DIR=" + install_.IpcFolder().string()))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "- Init failed\n")) << refused.err;
    EXPECT_EQ(install_.DaemonProcesses(), serving);

    // A daemon started by hand through the other folder stands down and names the holder.
    const ToolResult second = install_.RunProgram(install_.Daemon(), {}, install_.Root() / "bin");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(Contains(second.err, "is served by process " + std::to_string(serving[0]) +
                                         " (IPC folder " + install_.IpcFolder().string() + ")"))
        << second.err;
    EXPECT_EQ(install_.DaemonProcesses(), serving);

    install_.SetEnv("KODRIN_IPC_DIR", install_.IpcFolder().string());
    const ToolResult committed = Run({"commit", "<kuid:12:1>"});
    EXPECT_EQ(committed.exitCode, 0) << committed.out << committed.err;
    EXPECT_TRUE(Contains(FileText(UserData("local/coal_shed/config.txt")), "Coal bunker"));
    EXPECT_FALSE(fs::exists(UserData("editing/coal_shed")));
}

// A running daemon whose holder file or discovery files were removed is out of reach of
// the clients that need them: such a client says so at once, naming the process to end,
// and once that process is ended as told, the next command serves the asset again. A
// client of the daemon's own IPC folder does without the holder file.
TEST_F(DaemonSafetyE2E, RemovedDaemonFilesNameTheProcessToEnd) {
    install_.SetDaemonScript(kSeed);
    const fs::path otherIpc = install_.FilesFolder() / "other-ipc";
    const std::string held = "The asset database in $U is locked by the daemon process %, but "
                             "its holder file $U/kavdaemon.holder cannot be read (No such file "
                             "or directory), so no client can tell where it publishes its "
                             "port; end that process (kill %) and run the command again.";
    const std::string gone = "The asset database in $U is served by the daemon process %, but "
                             "its discovery files in $I are gone, so no client can reach it; "
                             "end that process (kill %) and run the command again.";
    const struct {
        const char* name;
        bool removeHolder;  // else the IPC folder's files
        bool otherFolder;   // the client's IPC folder is another one
        std::string reason; // "": the command works
    } cases[] = {
        {"holder, own folder", true, false, ""},
        {"holder, other folder", true, true, held},
        {"discovery files, own folder", false, false, gone},
        {"discovery files, other folder", false, true, gone},
    };
    for (const auto& c : cases) {
        install_.SetEnv("KODRIN_IPC_DIR", install_.IpcFolder().string());
        ASSERT_EQ(Run({"status", "<kuid:12:1>"}).exitCode, 0) << c.name;
        const std::vector<pid_t> serving = install_.DaemonProcesses();
        ASSERT_EQ(serving.size(), 1u) << c.name;
        if (c.removeHolder) {
            fs::remove(UserData("kavdaemon.holder"));
        } else {
            for (const auto& file : fs::directory_iterator(install_.IpcFolder()))
                fs::remove(file);
        }
        if (c.otherFolder) install_.SetEnv("KODRIN_IPC_DIR", otherIpc.string());

        const ToolResult result = Run({"status", "<kuid:12:1>"});
        if (c.reason.empty()) {
            EXPECT_EQ(result.exitCode, 0) << c.name << result.err;
            continue;
        }
        std::string reason = c.reason;
        const std::string pid = std::to_string(serving[0]);
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"$U", (install_.Root() / "UserData").string()},
              {"$I", install_.IpcFolder().string()},
              {"%", pid}}) {
            for (size_t at = reason.find(mark); at != std::string::npos; at = reason.find(mark))
                reason.replace(at, mark.size(), value);
        }
        EXPECT_EQ(result.err, "- " + reason + "\n- Init failed\n") << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(result.exitCode, 255) << c.name;

        // The advice, followed.
        ASSERT_EQ(kill(serving[0], SIGTERM), 0) << c.name;
        ASSERT_TRUE(e2e::WaitFor([&] { return install_.DaemonProcesses().empty(); })) << c.name;
        const ToolResult after = Run({"status", "<kuid:12:1>"});
        EXPECT_EQ(after.exitCode, 0) << c.name << after.err;
        EXPECT_EQ(after.out.rfind("+ <kuid:12:1> : ", 0), 0u) << c.name << after.out;
        ASSERT_TRUE(install_.StopDaemon()) << c.name;
    }
}

// Whether the process is stopped by a signal, as /proc tells.
bool IsStopped(pid_t pid) {
    const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && stat.compare(nameEnd, 3, ") T") == 0;
}

// A daemon that holds the database and answers nothing (stopped here, as Ctrl-Z stops one
// run by hand) is named as the process to kill, through its own IPC folder as through
// another, at once rather than after the attempts of a start. Killed as told, it frees the
// database: the next command starts a daemon and serves the asset.
TEST_F(DaemonSafetyE2E, AStoppedDaemonIsNamedAsTheProcessToKill) {
    install_.SetDaemonScript(kSeed);
    const fs::path otherIpc = install_.FilesFolder() / "other-ipc";
    for (const bool otherFolder : {false, true}) {
        SCOPED_TRACE(otherFolder ? "another IPC folder" : "its own IPC folder");
        install_.SetEnv("KODRIN_IPC_DIR", install_.IpcFolder().string());
        ASSERT_EQ(Run({"status", "<kuid:12:1>"}).exitCode, 0);
        const std::vector<pid_t> serving = install_.DaemonProcesses();
        ASSERT_EQ(serving.size(), 1u);
        // Whatever the test does, the stopped daemon does not outlive it.
        struct Stopped {
            pid_t pid;
            ~Stopped() {
                if (pid <= 0) return;
                kill(pid, SIGKILL);
                kill(pid, SIGCONT);
            }
        } stopped{serving[0]};
        ASSERT_EQ(kill(stopped.pid, SIGSTOP), 0);
        ASSERT_TRUE(e2e::WaitFor([&] { return IsStopped(stopped.pid); }));

        if (otherFolder) install_.SetEnv("KODRIN_IPC_DIR", otherIpc.string());
        const ToolResult refused = Run({"status", "<kuid:12:1>"});
        const std::string pid = std::to_string(stopped.pid);
        std::string said = "- The asset database in " + (install_.Root() / "UserData").string();
        said += " is held by the daemon process " + pid + ", which is stopped and does not ";
        said += "answer; end that process (kill -KILL " + pid + ") and run the command again.\n";
        EXPECT_EQ(refused.err, said + "- Init failed\n");
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.exitCode, 255);

        // The advice, followed.
        ASSERT_EQ(kill(stopped.pid, SIGKILL), 0);
        stopped.pid = 0;
        ASSERT_TRUE(e2e::WaitFor([&] { return install_.DaemonProcesses().empty(); }));
        const ToolResult after = Run({"status", "<kuid:12:1>"});
        EXPECT_EQ(after.exitCode, 0) << after.err;
        EXPECT_EQ(after.out.rfind("+ <kuid:12:1> : ", 0), 0u) << after.out;
        ASSERT_TRUE(install_.StopDaemon());
    }
}

// Once the serving daemon has ended, a client of the other IPC folder starts its own and
// finds the committed edit there.
TEST_F(DaemonSafetyE2E, TheDatabaseIsFreeOnceItsDaemonEnds) {
    install_.SetDaemonScript(kSeed);
    ASSERT_EQ(Run({"edit", "<kuid:12:1>"}).exitCode, 0);
    Write(UserData("editing/coal_shed/config.txt"), kEditedConfig);
    ASSERT_EQ(Run({"commit", "<kuid:12:1>"}).exitCode, 0);
    ASSERT_TRUE(install_.StopDaemon());

    install_.SetEnv("KODRIN_IPC_DIR", (install_.FilesFolder() / "other-ipc").string());
    const ToolResult printed = Run({"printconfig", "<kuid:12:1>"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_TRUE(Contains(printed.out, "Coal bunker")) << printed.out;
}

// createcdp racing an install of the same asset (the daemon's scripted archive race
// installs a folder over the asset while its archive is read): the install is refused, so
// createcdp never ends with 0 and an archive that lacks files; installed elsewhere, the
// archive brings every file.
TEST_F(DaemonSafetyE2E, AnArchiveIsNeverMadeOfAFolderAnInstallReplaces) {
    const fs::path lamp = install_.FilesFolder() / "Lamp";
    Write(lamp / "config.txt", "kuid <kuid:12:5>\nkind \"scenery\"\nusername \"Lamp\"\n");
    for (int i = 0; i < kRaceFiles; ++i) {
        const std::string name = "part" + std::to_string(i) + ".txt";
        Write(lamp / "parts" / name, std::string(500, static_cast<char>('a' + i % 26)));
    }
    const fs::path newer = install_.FilesFolder() / "NewLamp";
    Write(newer / "config.txt", "kuid <kuid:12:5>\nkind \"scenery\"\nusername \"New lamp\"\n");
    install_.SetDaemonScript("archive-race \"" + newer.string() + "\"\n");
    ASSERT_EQ(Run({"installfrompath", lamp.string()}).exitCode, 0);

    const fs::path archive = install_.FilesFolder() / "Lamp.cdp";
    const ToolResult made = Run({"createcdp", archive.string(), "<kuid:12:5>"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const ToolResult printed = Run({"printconfig", "<kuid:12:5>"});
    EXPECT_NE(printed.out.find("\"Lamp\""), std::string::npos) << printed.out;

    Installation other;
    const ToolResult installed = other.Run({"installcdp", archive.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out;
    const fs::path local = other.Root() / "UserData" / "local";
    ASSERT_EQ(FileCount(local), static_cast<size_t>(kRaceFiles + 1)) << installed.out;

    // Once the archive is made, the install goes through.
    EXPECT_EQ(Run({"installfrompath", newer.string()}).exitCode, 0);
}

} // namespace
