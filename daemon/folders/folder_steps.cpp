// Running and undoing the folder steps of a change (folder_steps.h).
#include "daemon/folders/folder_steps.h"

#include <cerrno>
#include <cstring>

#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/trash_policy.h"
#include "foundation/text/shell_quoted.h"

namespace fs = std::filesystem;

namespace {

// A move made before the save, whole or as a copy.
bool IsMoveBefore(FolderStepAction action) {
    return action == FolderStepAction::kMovedBefore || action == FolderStepAction::kCopiedBefore;
}

// Whether path is "<place>/<name>" with a place of UserData's asset folders.
bool IsUserDataPath(const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return false;
    const std::string place = path.substr(0, slash);
    const bool known = place == kLocal || place == kEditing || place == kTrash;
    return known && IsPlainFolderName(path.substr(slash + 1));
}

// The step still owed, what failed and its way out.
OwedStep Owing(const FolderStep& step, const std::string& failure, const fs::path& blocker,
               int code) {
    return {step, failure, FolderWayOut(blocker, code)};
}

// The removal of a folder, given up in part or not at all, owed under the name it has now.
OwedStep RemovalOwed(const GiveUpFailure& failure) {
    const FolderStep owed{FolderStepAction::kGiveUp, UserDataPathOf(failure.left), "", {}};
    return Owing(owed, failure.left.string() + " could not be removed: " + failure.cause,
                 failure.left, failure.code);
}

FolderStepResult NotDone(const fs::path& where, OwedStep owed) {
    FolderStepResult result{false, where, {}, {}};
    result.owed.push_back(std::move(owed));
    return result;
}

FolderStepResult GiveUp(const fs::path& source, const FolderStep& step) {
    GiveUpFailure failure;
    if (GiveUpStepFolder(source, step.killStep, failure))
        return {true, {}, source.string() + " given up", {}};
    // What is left is owed under the name it has now, so the folder's own name is free again.
    return NotDone(failure.left, RemovalOwed(failure));
}

FolderStepResult Rename(const fs::path& source, const fs::path& target, const FolderStep& step,
                        const StepRecorder& record);

// A step's move of source to target across file systems. The copy is made beside target, and
// the step recorded as owed from then on as that copy's rename into place and the source's
// give-up, which then run as steps of their own, the give-up once the copy is in place: so a
// kill at any instant leaves the record saying what is left to do, and a start finishes it.
// Where nothing records (an earlier daemon's steps), it is MoveFolder's copy. A copy that
// cannot be made or recorded leaves the step owed as it was, nothing of the copy left.
FolderStepResult MoveAcross(const fs::path& source, const fs::path& target, const FolderStep& step,
                            const StepRecorder& record, const std::string& doneText) {
    std::string error;
    int code = 0;
    const auto notMoved = [&](const std::string& why) {
        return NotDone(
            source,
            Owing(step, source.string() + " could not be moved to " + target.string() + ": " + why,
                  source, code));
    };
    if (!record) {
        if (MoveFolderByCopy(source, target, error, &code)) return {true, target, doneText, {}};
        return notMoved(error);
    }
    KillPoint(kCrossingBegun);
    const fs::path copy = CopyFolderBeside(source, target, error);
    if (copy.empty()) return notMoved(error);
    const FolderStep place{
        FolderStepAction::kRename, UserDataPathOf(copy), UserDataPathOf(target), {}};
    const FolderStep giveUp{FolderStepAction::kGiveUp, UserDataPathOf(source), "", {}};
    if (!record({place, giveUp}, error)) {
        GiveUpFolder(copy);
        return notMoved("the move cannot be recorded: " + error);
    }
    KillPoint(kCrossingCopied);
    FolderStepResult result = Rename(copy, target, place, record);
    if (!result.done) {
        result.owed.push_back(
            Owing(giveUp,
                  source.string() + " is given up once its copy " + copy.string() + " is in place",
                  copy, 0));
        result.owed.back().wayOut = result.owed.front().wayOut;
        return result;
    }
    KillPoint(kCrossingPlaced);
    result.text = doneText;
    GiveUpFailure failure;
    if (!GiveUpCopiedSource(source, &failure, false)) result.owed.push_back(RemovalOwed(failure));
    return result;
}

FolderStepResult Rename(const fs::path& source, const fs::path& target, const FolderStep& step,
                        const StepRecorder& record) {
    std::string error;
    int code = 0;
    const std::string done = source.string() + " renamed to " + target.string();
    if (RenameFolder(source, target, error, &code)) return {true, target, done, {}};
    if (code == EXDEV) return MoveAcross(source, target, step, record, done);
    // A rename's error names both folders; the cause alone is said after them.
    const std::string cause = code != 0 ? std::strerror(code) : error;
    const bool inTheWay = code == EEXIST || code == ENOTEMPTY;
    return NotDone(
        source,
        Owing(step, source.string() + " could not be renamed to " + target.string() + ": " + cause,
              inTheWay ? target : source, code));
}

FolderStepResult ToTrash(const fs::path& source, const fs::path& trash, const FolderStep& step,
                         const StepRecorder& record) {
    TrashMove move;
    FolderStepResult result{false, source, {}, {}};
    if (ClearTrashName(trash, step.target, move)) {
        const std::string done = source.string() + " kept in the trash as " + move.kept.string();
        int code = 0;
        if (RenameFolder(source, move.kept, move.error, &code)) {
            result = {true, move.kept, done, {}};
        } else if (code == EXDEV) {
            result = MoveAcross(source, move.kept, step, record, done);
        } else {
            move.code = code;
            move.blocker = PathExists(move.kept) ? move.kept : source;
        }
    }
    if (!result.done && result.owed.empty()) {
        result.owed.push_back(
            Owing(step, source.string() + " could not be kept in the trash: " + move.error,
                  move.blocker, move.code));
    }
    for (const GiveUpFailure& left : move.left)
        result.owed.push_back(RemovalOwed(left));
    return result;
}

// Gives up a folder a change not saved had made (a copy beside its place, a copy across file
// systems cut short); done is the text when it is gone. A folder left whole keeps the step
// as it is; a part left bears a name of removal, a plain folder name that a removal
// finishes, and that is owed instead, so the next undo finds it.
FolderStepResult GiveUpMade(const fs::path& folder, const FolderStep& step,
                            const std::string& done) {
    GiveUpFailure failure;
    if (GiveUpStepFolder(folder, {}, failure)) return {true, {}, done, {}};
    const FolderStep owed =
        failure.left == folder
            ? step
            : FolderStep{FolderStepAction::kMadeBefore, UserDataPathOf(failure.left), "", {}};
    return NotDone(failure.left,
                   Owing(owed, failure.left.string() + " could not be given up: " + failure.cause,
                         failure.left, failure.code));
}

// Moves the target of a move made before a save back to its source. Across file systems the
// step is recorded first as a copy made beside a source whole once it is there, so a kill
// while the asset's folder is copied back leaves a record that gives up the other one.
bool MoveBackFolder(const fs::path& target, const fs::path& source, const FolderStep& step,
                    const StepRecorder& record, std::string& error, int& code) {
    if (RenameFolder(target, source, error, &code)) return true;
    if (code != EXDEV) return false;
    code = 0;
    const FolderStep copying{FolderStepAction::kCopiedBefore, step.source, step.target, {}};
    if (record && step.action != copying.action && !record({copying}, error)) {
        error = "the move back cannot be recorded: " + error;
        return false;
    }
    return MoveFolderByCopy(target, source, error, &code);
}

// Undoes a move whose target is there: a folder found under the source's name is none of the
// change's, and is kept under a name of its own before the target goes back.
FolderStepResult MoveBack(const fs::path& userData, const fs::path& source, const fs::path& target,
                          const FolderStep& step, const StepRecorder& record) {
    std::string text;
    std::string error;
    if (PathExists(source)) {
        fs::path kept;
        if (!KeepUnadopted(source, userData / kTrash, source.filename().string(), kept, error)) {
            return NotDone(
                target,
                Owing(step,
                      source.string() + ", a folder of no change, is in the way of " +
                          target.string() +
                          ", which goes back there, and could not be kept in the trash: " + error,
                      source, EEXIST));
        }
        text = source.string() + ", a folder no change made, kept as " + kept.string() + "; ";
    }
    int code = 0;
    if (MoveBackFolder(target, source, step, record, error, code))
        return {true, source, text + target.string() + " put back as " + source.string(), {}};
    return NotDone(target, Owing(step,
                                 target.string() + " could not be put back as " + source.string() +
                                     ": " + (code != 0 ? std::string(std::strerror(code)) : error),
                                 target, code));
}

} // namespace

bool IsBeforeSave(FolderStepAction action) {
    return IsMoveBefore(action) || action == FolderStepAction::kMadeBefore;
}

bool IsSaved(const FolderSteps& change) {
    for (const FolderStep& step : change.steps) {
        if (IsBeforeSave(step.action)) return false;
    }
    return true;
}

bool IsUsableFolderStep(const FolderStep& step) {
    switch (step.action) {
    case FolderStepAction::kGiveUp:
    case FolderStepAction::kMadeBefore:
        return IsUserDataPath(step.source) && step.target.empty();
    case FolderStepAction::kRename:
    case FolderStepAction::kMovedBefore:
    case FolderStepAction::kCopiedBefore:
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

std::string FolderWayOut(const fs::path& folder, int code) {
    switch (code) {
    case EEXIST:
    case ENOTEMPTY:
        return "move " + folder.string() + " aside, out of UserData";
    case EACCES:
        return "run chmod -R u+rwx " + ShellQuoted(folder.string());
    case EPERM:
        return "run chattr -R -i " + ShellQuoted(folder.string()) +
               " as root (a file in it is marked immutable)";
    default:
        return "mend the cause";
    }
}

FolderStepResult RunFolderStep(const fs::path& userData, const FolderStep& step,
                               const StepRecorder& record) {
    const fs::path source = userData / step.source;
    if (!PathExists(source)) return {};
    FolderStepResult result;
    switch (step.action) {
    case FolderStepAction::kGiveUp:
        return GiveUp(source, step);
    case FolderStepAction::kRename:
        result = Rename(source, userData / step.target, step, record);
        break;
    case FolderStepAction::kToTrash:
        result = ToTrash(source, userData / kTrash, step, record);
        break;
    case FolderStepAction::kMovedBefore:
    case FolderStepAction::kMadeBefore:
    case FolderStepAction::kCopiedBefore:
        return {};
    }
    KillPoint(step.killStep);
    return result;
}

FolderStepResult UndoFolderStep(const fs::path& userData, const std::vector<FolderStep>& steps,
                                size_t i, const StepRecorder& record) {
    const FolderStep& step = steps[i];
    for (size_t j = 0; j < i; ++j) {
        const bool freed = IsMoveBefore(steps[j].action) && steps[j].source == step.target;
        if (freed && !PathExists(userData / steps[j].target)) return {};
    }
    const fs::path source = userData / step.source;
    if (step.action == FolderStepAction::kMadeBefore) {
        if (!PathExists(source)) return {};
        return GiveUpMade(source, step, source.string() + ", made by a change not saved, given up");
    }
    if (!IsMoveBefore(step.action)) return {};
    const fs::path target = userData / step.target;
    if (!PathExists(target)) return {};
    // The record says the source stays whole while its copy is made: the target is the copy.
    if (step.action == FolderStepAction::kCopiedBefore && PathExists(source))
        return GiveUpMade(target, step,
                          target.string() + ", a copy of " + source.string() + ", given up");
    return MoveBack(userData, source, target, step, record);
}

std::vector<std::string> FolderStepPaths(const FolderStep& step) {
    std::vector<std::string> paths = {step.source};
    const bool targetIsPath = step.action == FolderStepAction::kRename || IsMoveBefore(step.action);
    if (targetIsPath) paths.push_back(step.target);
    return paths;
}
