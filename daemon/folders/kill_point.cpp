// The steps are named in one table, so a script naming a step the daemon never passes is
// refused instead of killing nothing.
#include "daemon/folders/kill_point.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace {

// Each operation's steps in the order it takes them (daemon/README.md, "Kills"); the
// "-removing" steps lie inside the removal of a folder given up, "trim-removing" inside
// that of a copy the trash's trimming pushes out (a deletion, an install over an asset, a
// repair); the "crossing-" steps lie on the way of every move across file systems.
// clang-format off
constexpr std::string_view kSteps[] = {
    "install-placed",
    "install-over-placed",
    "install-over-set-aside",
    "install-over-saved",
    "install-over-trashed",
    "install-over-edits-trashed",
    "delete-set-aside",
    "delete-saved",
    "delete-trashed",
    "delete-edits-trashed",
    "commit-set-aside",
    "commit-moved",
    "commit-saved",
    "commit-removing",
    "revert-set-aside",
    "revert-saved",
    "revert-removing",
    "edit-copied",
    "edit-saved",
    "edit-renamed",
    "repair-saved",
    "trim-removing",
    kCrossingBegun,
    kCrossingCopied,
    kCrossingPlaced,
    kCrossingSourceRenamed,
    kCrossingSourceRemoved,
};
// clang-format on

std::string& KillStep() {
    static std::string step;
    return step;
}

} // namespace

bool IsKillStep(std::string_view step) {
    return std::find(std::begin(kSteps), std::end(kSteps), step) != std::end(kSteps);
}

void SetKillStep(std::string step) {
    KillStep() = std::move(step);
}

void KillPoint(std::string_view step) {
    if (KillStep().empty() || KillStep() != step) return;
    kill(getpid(), SIGKILL);
    _exit(137);
}
