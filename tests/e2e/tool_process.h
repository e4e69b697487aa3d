// The installed tool as a child process, in a private installation tree. Each
// Installation is a fresh copy of what the build installs in build/dist (the tool, the
// programs in bin/ and the data the build copies there; never what the tool or its user
// added to that tree since), with a private IPC folder beside it: every child it starts
// gets KODRIN_IPC_DIR pointing there (in the child's environment only), so the daemon the
// tool launches is the installation's own, found by no other test. The destructor stops
// that daemon and waits until it is gone, then removes everything. The programs (the tool
// and those in bin/) are hard links to the built ones where the file system allows: a test
// that changes a program removes it first and writes a file of its own in its place.
//
//     e2e::Installation install;
//     install.SetDaemonScript("settings { internet { language \"DE\" } }");
//     install.RecordDaemon();
//     e2e::ToolResult result = install.Run({"version", "-kivlog"});
//     ... result.out, result.err, result.exitCode, install.DaemonRecord() ...
//
// The daemon inherits the tool's environment: KAVDAEMON_SCRIPT and KAVDAEMON_RECORD (set
// by the two calls above) and KAVDAEMON_IDLE_MS, 60 s unless set otherwise, so that a
// daemon outliving a crashed test still ends by itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace e2e {

// Polls condition every 20 ms until it holds (true) or a minute has passed (false): for
// what another process does, which no clock of ours can stand in for.
template <typename Condition> bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct ToolResult {
    std::string out;
    std::string err;
    int exitCode = -1;     // what a parent sees (0..255), or -1 when killed by a signal
    bool timedOut = false; // killed after Installation::kRunLimitSeconds
};

class Installation {
  public:
    static constexpr int kRunLimitSeconds = 120;

    // From build/dist, or from another installation tree.
    explicit Installation(
        const std::filesystem::path& installed = test_support::BuiltInstallation());
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // A path below the installation's UserData.
    std::filesystem::path UserData(const std::string& relative) const {
        return root_ / "UserData" / relative;
    }
    std::filesystem::path Tool() const { return root_ / "KodrinUtil"; }
    std::filesystem::path Daemon() const { return root_ / "bin" / "kavdaemon"; }
    const std::filesystem::path& IpcFolder() const { return ipc_; }
    // A folder outside the installation for the tests' own files (scripts, records).
    const std::filesystem::path& FilesFolder() const { return files_; }

    // Writes a file below the installation root (folders created) and returns its path.
    std::filesystem::path WriteFile(const std::string& relative, const std::string& bytes) const;

    // A variable of the children's environment from now on (an empty value removes it).
    void SetEnv(const std::string& name, const std::string& value);
    // The daemon started from now on runs this script (the daemon's script syntax).
    void SetDaemonScript(const std::string& text);
    // The daemon started from now on writes its record; DaemonRecord reads it.
    void RecordDaemon();
    std::string DaemonRecord() const;
    // How many requests of that id the daemon's record holds.
    int DaemonRequestCount(int id) const;

    // Runs the tool with these arguments in workingFolder (the root when empty), collecting
    // both outputs; a run longer than kRunLimitSeconds is killed.
    ToolResult Run(const std::vector<std::string>& args,
                   const std::filesystem::path& workingFolder = {}) const;
    // The same with another program (a wrapper that runs the tool, say) and its arguments.
    ToolResult RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& workingFolder = {}) const;
    // "NAME=value" entries of the children's environment.
    std::vector<std::string> ChildEnvironment() const;

    // Live processes running this installation's daemon: the owner in its discovery blocks
    // and any other process of that program file.
    std::vector<pid_t> DaemonProcesses() const;
    // Ends them (SIGTERM, SIGKILL after 5 s); true once none is left.
    bool StopDaemon() const;

  private:
    test_support::TempFolder temp_{"kodrin-e2e"};
    std::filesystem::path base_;
    std::filesystem::path root_;
    std::filesystem::path ipc_;
    std::filesystem::path files_;
    std::map<std::string, std::string> environment_;
};

// Writes a file anywhere (folders created), for assets the tests make outside the
// installation.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
// The bytes of a file anywhere ("" when it cannot be read).
std::string FileText(const std::filesystem::path& file);

// The results log's last line after a command that found nothing.
inline const std::string kNoErrors = "OK (0 Errors, 0 Warnings)\n";

} // namespace e2e
