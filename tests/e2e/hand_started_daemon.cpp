// Starting the installation's daemon by hand, and telling how it ended.
#include "hand_started_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "asset_copies.h"

namespace e2e {

namespace fs = std::filesystem;

// Sets up the child's descriptors in order: 0 and 1 open /dev/null, and 2 is either a duplicate of
// errors or /dev/null. When ownSession is set, POSIX_SPAWN_SETSID puts the child in a new session.
pid_t SpawnQuietly(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const fs::path& folder, int errors,
                   bool ownSession) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errors >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // posix_spawnp wants mutable char pointers, so the strings are copied, and the copies keep
    // them valid until the call returns.
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries(environment);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // pid is used only when posix_spawnp returns 0; any error number gives -1.
    return spawned == 0 ? pid : -1;
}

namespace {

// Whether the holder file names the daemon on its first line and its port on the third,
// which it writes once the port is published (until then the third line says "starting").
bool Published(const fs::path& holder, pid_t pid) {
    std::istringstream lines(ReadText(holder));
    std::string named, folder, port;
    return std::getline(lines, named) && named == std::to_string(pid) &&
           std::getline(lines, folder) && std::getline(lines, port) && !port.empty() &&
           port.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

HandStartedDaemon::HandStartedDaemon(const Installation& install) {
    pid_ = SpawnQuietly({install.Daemon().string()}, install.ChildEnvironment(),
                        install.Root() / "bin", -1, true);
    if (pid_ < 0) return;
    const fs::path holder = install.Root() / "UserData" / "kavdaemon.holder";
    bool ended = false;
    // Polls until the holder names this child with a numeric port, or until the child ends.
    // WNOHANG reaps an ended child, so End never signals a reaped pid.
    WaitFor([&] {
        if (Published(holder, pid_)) return true;
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        return ended;
    });
    if (ended) pid_ = -1;
    // Published is checked again, so ready_ holds only if the port is published now, not merely
    // because the wait returned.
    ready_ = !ended && Published(holder, pid_);
}

bool HandStartedDaemon::End() {
    // A failed spawn, an early exit or an earlier End leaves pid_ at -1, so the destructor's call
    // does nothing.
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // If the daemon exits by itself or dies of SIGTERM, this gives false; only a SIGKILL death
    // gives true.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace e2e
