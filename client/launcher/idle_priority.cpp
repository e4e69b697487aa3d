// Lowering every thread of the process, found in /proc/self/task.
#include "client/launcher/idle_priority.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>

namespace {

// Nineteen is the highest nice value, so each thread gets the lowest ordinary scheduling priority.
constexpr int kIdleNice = 19;

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// Only all-digit, non-empty names count as thread ids, which skips "." and "..".
bool IsThreadId(const char* name) {
    if (!*name) return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

} // namespace

bool SetIdlePriority() {
    std::unique_ptr<DIR, DirectoryCloser> tasks(opendir("/proc/self/task"));
    // Without the task list, only the calling process itself is lowered.
    if (!tasks) return setpriority(PRIO_PROCESS, 0, kIdleNice) == 0;
    bool all = true;
    while (const dirent* entry = readdir(tasks.get())) {
        if (!IsThreadId(entry->d_name)) continue;
        const auto thread = static_cast<id_t>(std::strtoul(entry->d_name, nullptr, 10));
        // The call comes before "&& all", so every thread is still tried after a failure; the
        // result is true only when every call succeeded.
        all = setpriority(PRIO_PROCESS, thread, kIdleNice) == 0 && all;
    }
    return all;
}
