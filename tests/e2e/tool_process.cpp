// Child-process plumbing for the end-to-end tests: the private installation and IPC
// folders, the children's environment, and posix_spawn with both output pipes drained by
// poll (so a chatty child never blocks on a full pipe) until the run's time limit.
#include "tool_process.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// The process's own environment, a null-terminated array of "NAME=value" strings that
// InheritedEnvironment walks.
extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Variables the installation decides for its children; inherited values are dropped.
constexpr const char* kManagedVariables[] = {
    "KODRIN_IPC_DIR",    "KAVDAEMON_SCRIPT", "KAVDAEMON_RECORD",
    "KAVDAEMON_IDLE_MS", "KIV_RENDER_FAIL",
};
// Given to every child as KAVDAEMON_IDLE_MS, in milliseconds: 60000 is 60 s.
constexpr const char* kDaemonIdleMs = "60000";

// Copies this process's environment into a map keyed by name, so later SetEnv calls replace
// entries by name. The managed variables are erased, so a child sees only the values the
// Installation sets for them.
std::map<std::string, std::string> InheritedEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        // Splits at the first '=', so a value may hold '=' itself: "A=b=c" gives name "A" and
        // value "b=c". An entry without '=' is skipped.
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const char* name : kManagedVariables)
        variables.erase(name);
    return variables;
}

// Reads both pipes until each reaches end of file. One deadline covers the whole run, so each poll
// waits only for the time left. On timeout it kills the child and returns, and the caller closes
// the read ends and reaps the child.
void Drain(int outFd, int errFd, pid_t child, ToolResult& result) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(Installation::kRunLimitSeconds);
    // Slot 0 is stdout and slot 1 stderr, the same order as sinks.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // poll returns 0 when neither pipe became ready in the time left. For example, with 1500
        // ms left and a silent child, it waits 1500 ms and the run counts as timed out.
        if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) == 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is included so that a closed write end still leads to a read, which returns
            // 0 and retires that pipe. A retired slot has fd -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// A program of the installation: a hard link to the built one where the file system allows
// (the programs are most of the installation's bytes, and a test that replaces one removes
// its link first), else a copy. Its own path is the link's, so it finds its installation.
void LinkProgram(const fs::path& built, const fs::path& target) {
    std::error_code error;
    // Failure, for example across file systems, is reported through error rather than thrown. The
    // copy_file fallback throws if it also fails.
    fs::create_hard_link(built, target, error);
    if (error) fs::copy_file(built, target);
}

// The tool, the programs in bin/, the script libraries and sources the build compiles, and
// the data files the build installed (as its list of them names them, relative to the
// installation); not the user's data (UserData, keyword files, files of their own in data/).
void CopyInstalledFiles(const fs::path& installed, const fs::path& target) {
    fs::create_directories(target / "bin");
    LinkProgram(installed / "KodrinUtil", target / "KodrinUtil");
    // Only regular files in bin/ are linked; subfolders are left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(installed / "bin")) {
        if (entry.is_regular_file())
            LinkProgram(entry.path(), target / "bin" / entry.path().filename());
    }
    for (const char* built : {"libraries", "scripts"}) {
        if (fs::is_directory(installed / built))
            fs::copy(installed / built, target / built, fs::copy_options::recursive);
    }
    const fs::path listed = test_support::InstalledDataList();
    std::ifstream list(listed);
    if (!list) throw std::runtime_error("no list of installed data: " + listed.string());
    // Each line is a path relative to both trees. copy_file throws if the listed file is missing
    // or already exists in the target.
    for (std::string relative; std::getline(list, relative);) {
        if (relative.empty()) continue;
        fs::create_directories((target / relative).parent_path());
        fs::copy_file(installed / relative, target / relative);
    }
}

} // namespace

Installation::Installation(const fs::path& installed) {
    // temp_ is built before this body runs, so its failure is checked first; every other folder
    // lies below it.
    if (!temp_.Ok()) throw std::runtime_error("no temporary folder");
    base_ = temp_.Path();
    root_ = base_ / "install";
    ipc_ = base_ / "ipc";
    files_ = base_ / "files";
    CopyInstalledFiles(installed, root_);
    fs::create_directory(ipc_);
    // Replacing the permissions with owner_all gives mode 0700, so only the owning user can list
    // or open files in the IPC folder.
    fs::permissions(ipc_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(files_);
    // Taken once, here: later changes to this process's environment reach no child, so tests use
    // SetEnv instead.
    environment_ = InheritedEnvironment();
    environment_["KODRIN_IPC_DIR"] = ipc_.string();
    environment_["KAVDAEMON_IDLE_MS"] = kDaemonIdleMs;
}

Installation::~Installation() {
    // Runs before any member is destroyed, so the daemon is stopped while its installation and IPC
    // folder still exist.
    StopDaemon();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Keeps every byte, newlines and NULs included; an unopenable file yields "".
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path Installation::WriteFile(const std::string& relative, const std::string& bytes) const {
    fs::path path = root_ / relative;
    // Qualified because the member of the same name hides the free function here.
    e2e::WriteFile(path, bytes);
    return path;
}

void Installation::SetEnv(const std::string& name, const std::string& value) {
    // An empty value removes the variable, so an inherited one can be unset, but an empty value
    // can never be passed to a child.
    if (value.empty()) {
        environment_.erase(name);
    } else {
        environment_[name] = value;
    }
}

void Installation::SetDaemonScript(const std::string& text) {
    fs::path script = files_ / "daemon-script.txt";
    // Each call overwrites the same file, so a daemon started afterwards reads the latest script.
    std::ofstream(script, std::ios::binary) << text;
    SetEnv("KAVDAEMON_SCRIPT", script.string());
}

void Installation::RecordDaemon() {
    // Only names the file; DaemonRecord returns "" until a daemon has written it.
    SetEnv("KAVDAEMON_RECORD", (files_ / "daemon-record.txt").string());
}

std::string Installation::DaemonRecord() const {
    std::ifstream in(files_ / "daemon-record.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Installation::DaemonRequestCount(int id) const {
    std::istringstream lines(DaemonRecord());
    // A line counts when it starts with "request " and contains " id=181 " (for id 181). The
    // surrounding spaces keep id 18 from matching "id=181".
    const std::string mark = " id=" + std::to_string(id) + " ";
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("request ", 0) == 0 && line.find(mark) != std::string::npos) ++count;
    return count;
}

std::vector<std::string> Installation::ChildEnvironment() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment_)
        entries.push_back(name + "=" + value);
    return entries;
}

ToolResult Installation::Run(const std::vector<std::string>& args,
                             const fs::path& workingFolder) const {
    return RunProgram(Tool(), args, workingFolder);
}

ToolResult Installation::RunProgram(const fs::path& program, const std::vector<std::string>& args,
                                    const fs::path& workingFolder) const {
    // dup2 clears close-on-exec on fds 1 and 2, so those copies survive exec. The original ends
    // close in the child, so no stray write end keeps a pipe from reaching end of file.
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // stdin comes from /dev/null, so a child that reads input gets end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string folder = workingFolder.empty() ? root_.string() : workingFolder.string();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::string tool = program.string();
    std::vector<char*> argv{tool.data()};
    // Writable copies of the arguments, which must stay alive until posix_spawn returns, like the
    // environment strings below.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends here; otherwise Drain would never see end of file, even
    // after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    ToolResult result;
    // If spawning failed there is no child, so the read ends are still closed before the throw.
    if (spawned == 0) Drain(outPipe[0], errPipe[0], pid, result);
    close(outPipe[0]);
    close(errPipe[0]);
    if (spawned != 0) throw std::runtime_error("spawn failed");
    int status = 0;
    waitpid(pid, &status, 0);
    // Also reaps a child killed on timeout. A signal death gives -1, so a timed-out run reports -1
    // along with timedOut.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace e2e
