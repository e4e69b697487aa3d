// Running and undoing the folder steps of a change (folder_steps.h).
#include "daemon/folder_steps.h"

#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"
#include "daemon/folder_move.h"
#include "daemon/kill_point.h"

namespace fs = std::filesystem;

namespace {

// Whether path is "<place>/<name>" with a place of UserData's asset folders.
bool IsUserDataPath(const std::string& path) {
    // The place is everything before the first slash and the rest must be one plain folder name,
    // so "local/kuid_12_1_0" passes while "local/a/b", "other/x" and "local/.." fail; a path with
    // no slash is refused outright.
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return false;
    const std::string place = path.substr(0, slash);
    const bool known = place == kLocal || place == kEditing || place == kTrash;
    return known && IsPlainFolderName(path.substr(slash + 1));
}

// Builds a result that is not done, with the folder still at source, the step still owed and the
// log sentence "<source> could not be <what>: <error>".
FolderStepResult Failed(const fs::path& source, const FolderStep& owed, const std::string& what,
                        const std::string& error) {
    return {false, source, owed, source.string() + " could not be " + what + ": " + error};
}

// When GiveUpFolder succeeds the folder is gone, so the result names no place and owes nothing;
// otherwise a kGiveUp step for failure.left, the folder as it is named after the attempt, is owed,
// and the result is not done.
FolderStepResult GiveUp(const fs::path& source, const FolderStep& step) {
    GiveUpFailure failure;
    if (GiveUpFolder(source, step.killStep, &failure))
        return {true, {}, {}, source.string() + " given up"};
    // What is left is owed under the name it has now, so the folder's own name is free again.
    const FolderStep owed{FolderStepAction::kGiveUp, UserDataPathOf(failure.left), "", {}};
    return Failed(failure.left, owed, "removed", failure.cause);
}

// MoveFolder renames, or copies across file systems; on success the folder is at target, and on
// failure the step is owed unchanged.
FolderStepResult Rename(const fs::path& source, const fs::path& target, const FolderStep& step) {
    std::string error;
    if (MoveFolder(source, target, error))
        return {true, target, {}, source.string() + " renamed to " + target.string()};
    return Failed(source, step, "renamed to " + target.string(), error);
}

// MoveToTrash files the folder among the trash copies of the family named by step.target and
// reports in kept the name it chose, which becomes where the folder now is.
FolderStepResult ToTrash(const fs::path& source, const fs::path& trash, const FolderStep& step) {
    fs::path kept;
    std::string error;
    if (MoveToTrash(source, trash, step.target, kept, error))
        return {true, kept, {}, source.string() + " kept in the trash as " + kept.string()};
    return Failed(source, step, "kept in the trash", error);
}

} // namespace

bool IsBeforeSave(FolderStepAction action) {
    return action == FolderStepAction::kMovedBefore || action == FolderStepAction::kMadeBefore;
}

// A change is saved when none of its steps is a before-save step, so a change with no steps counts
// as saved.
bool IsSaved(const FolderSteps& change) {
    for (const FolderStep& step : change.steps) {
        if (IsBeforeSave(step.action)) return false;
    }
    return true;
}

// Each action fixes what its target must be: none for kGiveUp and kMadeBefore, another UserData
// path for kRename and kMovedBefore, and a bare trash family name for kToTrash.
bool IsUsableFolderStep(const FolderStep& step) {
    switch (step.action) {
    case FolderStepAction::kGiveUp:
    case FolderStepAction::kMadeBefore:
        return IsUserDataPath(step.source) && step.target.empty();
    case FolderStepAction::kRename:
    case FolderStepAction::kMovedBefore:
        return IsUserDataPath(step.source) && IsUserDataPath(step.target);
    case FolderStepAction::kToTrash:
        return IsUserDataPath(step.source) && IsPlainFolderName(step.target);
    }
    // A stored action outside the enum matches no case and is refused here.
    return false;
}

std::string UserDataPath(const char* place, const std::string& name) {
    return std::string(place) + "/" + name;
}

// The place is the parent's last name, so "/home/u/UserData/local/kuid_12_1_0" gives
// "local/kuid_12_1_0"; anything above is dropped.
std::string UserDataPathOf(const fs::path& folder) {
    return folder.parent_path().filename().string() + "/" + folder.filename().string();
}

// A source already gone gives the default result, which is done, so running a step twice does
// nothing more; before-save actions are not run, only undone by UndoFolderStep.
FolderStepResult RunFolderStep(const fs::path& userData, const FolderStep& step) {
    const fs::path source = userData / step.source;
    if (!PathExists(source)) return {};
    FolderStepResult result;
    switch (step.action) {
    case FolderStepAction::kGiveUp:
        // kGiveUp returns here without the kill point below, since GiveUpFolder passes
        // step.killStep inside the removal.
        return GiveUp(source, step);
    case FolderStepAction::kRename:
        result = Rename(source, userData / step.target, step);
        break;
    case FolderStepAction::kToTrash:
        result = ToTrash(source, userData / kTrash, step);
        break;
    case FolderStepAction::kMovedBefore:
    case FolderStepAction::kMadeBefore:
        return {};
    }
    // Passed after a rename or trash move whether it succeeded or failed.
    KillPoint(step.killStep);
    return result;
}

FolderStepResult UndoFolderStep(const fs::path& userData, const std::vector<FolderStep>& steps,
                                size_t i) {
    const FolderStep& step = steps[i];
    // Undoing step i is reported done with nothing happening when an earlier kMovedBefore step had
    // moved a folder away from this step's target and nothing is at that earlier step's target any
    // more.
    for (size_t j = 0; j < i; ++j) {
        const bool freed =
            steps[j].action == FolderStepAction::kMovedBefore && steps[j].source == step.target;
        if (freed && !PathExists(userData / steps[j].target)) return {};
    }
    const fs::path source = userData / step.source;
    if (step.action == FolderStepAction::kMadeBefore) {
        // A folder made before the save is given up when present; when absent there is nothing to
        // undo.
        if (!PathExists(source)) return {};
        GiveUpFailure failure;
        if (GiveUpFolder(source, {}, &failure))
            return {true, {}, {}, source.string() + ", made by a change not saved, given up"};
        return Failed(failure.left, step, "given up", failure.cause);
    }
    // Apart from kMadeBefore, only kMovedBefore is undone; every other action returns a done
    // result untouched.
    if (step.action != FolderStepAction::kMovedBefore) return {};
    const fs::path target = userData / step.target;
    // With nothing at the target there is no folder to put back, and the step counts as done.
    if (!PathExists(target)) return {};
    // Both there: the target is a whole copy of a move across file systems that had not
    // given its source up yet.
    if (PathExists(source)) {
        GiveUpFailure failure;
        if (GiveUpFolder(target, {}, &failure))
            return {
                true, {}, {}, target.string() + ", a copy of " + source.string() + ", given up"};
        return Failed(failure.left, step, "given up", failure.cause);
    }
    // Only the target is left, so it is moved back to the source, by rename or by MoveFolder's
    // copy fallback.
    std::string error;
    if (MoveFolder(target, source, error))
        return {true, source, {}, target.string() + " put back as " + source.string()};
    return Failed(target, step, "put back as " + source.string(), error);
}

// Only kRename and kMovedBefore carry a UserData path as target; a kToTrash target is a family
// name and the others have none, so the list holds one or two paths.
std::vector<std::string> FolderStepPaths(const FolderStep& step) {
    std::vector<std::string> paths = {step.source};
    const bool targetIsPath =
        step.action == FolderStepAction::kRename || step.action == FolderStepAction::kMovedBefore;
    if (targetIsPath) paths.push_back(step.target);
    return paths;
}
