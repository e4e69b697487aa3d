// Running the folder steps of a saved change (folder_steps.h).
#include "daemon/folder_steps.h"

#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"
#include "daemon/folder_move.h"
#include "daemon/kill_point.h"

namespace fs = std::filesystem;

namespace {

// Whether path is "<place>/<name>" with a place of UserData's asset folders.
bool IsUserDataPath(const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return false;
    const std::string place = path.substr(0, slash);
    const bool known = place == kLocal || place == kEditing || place == kTrash;
    return known && IsPlainFolderName(path.substr(slash + 1));
}

FolderStepResult Failed(const fs::path& source, const std::string& what, const std::string& error) {
    return {false, source, source.string() + " not " + what + ": " + error};
}

FolderStepResult GiveUp(const fs::path& source, const std::string& killStep) {
    if (GiveUpFolder(source, killStep)) return {true, {}, source.string() + " given up"};
    return Failed(source, "given up", "it cannot be removed");
}

FolderStepResult Rename(const fs::path& source, const fs::path& target) {
    std::string error;
    if (MoveFolder(source, target, error)) {
        return {true, target, source.string() + " renamed to " + target.string()};
    }
    return Failed(source, "renamed to " + target.string(), error);
}

FolderStepResult ToTrash(const fs::path& source, const fs::path& trash, const std::string& name) {
    fs::path kept;
    std::string error;
    if (MoveToTrash(source, trash, name, kept, error)) {
        return {true, kept, source.string() + " kept in the trash as " + kept.string()};
    }
    return Failed(source, "kept in the trash", error);
}

} // namespace

bool IsUsableFolderStep(const FolderStep& step) {
    switch (step.action) {
    case FolderStepAction::kGiveUp:
        return IsUserDataPath(step.source) && step.target.empty();
    case FolderStepAction::kRename:
        return IsUserDataPath(step.source) && IsUserDataPath(step.target);
    case FolderStepAction::kToTrash:
        return IsUserDataPath(step.source) && IsPlainFolderName(step.target);
    }
    return false;
}

std::string UserDataPath(const char* place, const std::string& name) {
    return std::string(place) + "/" + name;
}

std::string UserDataPathOf(const fs::path& folder) {
    return folder.parent_path().filename().string() + "/" + folder.filename().string();
}

FolderStepResult RunFolderStep(const fs::path& userData, const FolderStep& step) {
    const fs::path source = userData / step.source;
    if (!PathExists(source)) return {};
    FolderStepResult result;
    switch (step.action) {
    case FolderStepAction::kGiveUp:
        return GiveUp(source, step.killStep);
    case FolderStepAction::kRename:
        result = Rename(source, userData / step.target);
        break;
    case FolderStepAction::kToTrash:
        result = ToTrash(source, userData / kTrash, step.target);
        break;
    }
    KillPoint(step.killStep);
    return result;
}
