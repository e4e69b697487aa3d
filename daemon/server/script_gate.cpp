// The folder is watched before the file is looked for, so a file made between the look and
// the watch is not missed.
#include "daemon/server/script_gate.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

bool Exists(const std::string& path) {
    std::error_code failure;
    return std::filesystem::exists(path, failure);
}

} // namespace

bool WaitForScriptGate(const std::string& path, std::string& error) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        error = "cannot watch " + folder + " for the gate: " + std::strerror(errno);
        if (watch >= 0) close(watch);
        return false;
    }
    alignas(inotify_event) char events[4096];
    bool watching = true;
    while (watching && !Exists(path)) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got < 0 && errno != EINTR) {
            error = "cannot watch " + folder + " for the gate: " + std::strerror(errno);
            watching = false;
        }
    }
    close(watch);
    return watching;
}
