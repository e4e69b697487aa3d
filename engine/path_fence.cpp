// Containment of files in a folder after links are resolved, and the process-wide fence
// (path_fence.h).
#include "engine/path_fence.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "engine/ascii.h"
#include "engine/path_policy.h"

namespace Kiv::PathFence {

namespace {

struct FenceState {
    std::mutex mutex;
    std::string area;   // folded, as written
    std::string folder; // as given
    bool standing = false;
};

// Never destroyed: files may be read by static destructors after main returns.
FenceState& State() {
    static auto* state = new FenceState;
    return *state;
}

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// The path with every link resolved: its deepest existing folder by realpath, then the
// missing components as written; none when a ".." follows a missing component.
std::optional<std::string> Placed(const std::string& path) {
    if (std::optional<std::string> real = RealPath(path)) return real;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path.empty() || path == "." ? std::nullopt : Placed("./" + path);
    const std::string name = path.substr(slash + 1);
    if (name == "..") return std::nullopt;
    std::optional<std::string> parent = Placed(slash == 0 ? "/" : path.substr(0, slash));
    if (!parent) return std::nullopt;
    if (name.empty() || name == ".") return parent;
    return *parent == "/" ? "/" + name : *parent + "/" + name;
}

// Whether path (folded) begins with the folder (folded), ASCII case ignored, followed by a
// separator.
bool IsBelowAsWritten(const std::string& path, const std::string& area) {
    if (area.empty() || path.size() <= area.size()) return false;
    if (!Ascii::EqualsIgnoreCase(std::string_view(path).substr(0, area.size()), area)) return false;
    return path[area.size()] == '/' || area == "/";
}

} // namespace

bool LiesInside(std::string_view folder, std::string_view file) {
    if (folder.empty() || file.empty()) return false;
    const std::optional<std::string> root = RealPath(PathPolicy::Resolve(folder));
    const std::optional<std::string> placed = Placed(PathPolicy::Resolve(file));
    if (!root || !placed) return false;
    const std::string prefix = *root == "/" ? "/" : *root + "/";
    return placed->size() > prefix.size() && placed->compare(0, prefix.size(), prefix) == 0;
}

bool Climbs(std::string_view name) {
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
    while (!name.empty()) {
        const size_t end = std::min(name.find_first_of("/\\"), name.size());
        if (name.substr(0, end) == "..") return true;
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return false;
}

bool Allows(std::string_view path) {
    FenceState& state = State();
    std::string area;
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        if (!state.standing) return true;
        area = state.area;
        folder = state.folder;
    }
    if (!IsBelowAsWritten(PathPolicy::Fold(path), area)) return true;
    return LiesInside(folder, path);
}

Fence::Fence(std::string_view area, std::string_view folder) {
    FenceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.area = PathPolicy::Fold(area);
    state.folder = std::string(folder);
    state.standing = true;
}

Fence::~Fence() {
    FenceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.standing = false;
}

} // namespace Kiv::PathFence
