// Running and undoing the folder steps of a change (folder_steps.h).
#include "daemon/folders/folder_steps.h"

#include <cerrno>
#include <cstring>

#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/start_log.h"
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

// The way out of a step that another step still owed stops.
constexpr const char* kOwedWayOut = "do what that warning says";

// Whether the UserData path lies in the trash.
bool IsTrashPath(const std::string& path) {
    const std::string trash = std::string(kTrash) + "/";
    return path.compare(0, trash.size(), trash) == 0;
}

// The step still owed, what failed and its way out.
OwedStep Owing(const FolderStep& step, const std::string& failure, const fs::path& blocker,
               int code) {
    return {step, failure, FolderWayOut(blocker, code)};
}

// The step, stopped by a folder at place that another step still owes: the way out is that
// step's.
OwedStep StoppedByOwed(const FolderStep& step, const std::string& failure, const fs::path& place) {
    OwedStep stopped = Owing(step, failure, place, EEXIST);
    stopped.wayOut = kOwedWayOut;
    return stopped;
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
                        const StepRecorder& record, const OwedPathGuard& owed);

// A step's move of source to target across file systems. The copy is made beside target, and
// the step recorded as owed from then on as that copy's rename into place and the source's
// give-up, which then run as steps of their own, the give-up once the copy is in place: so a
// kill at any instant leaves the record saying what is left to do, and a start finishes it.
// Where nothing records (an earlier daemon's steps), it is MoveFolder's copy. A copy that
// cannot be made or recorded leaves the step owed as it was, nothing of the copy left.
FolderStepResult MoveAcross(const fs::path& source, const fs::path& target, const FolderStep& step,
                            const StepRecorder& record, const OwedPathGuard& owed,
                            const std::string& doneText) {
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
    FolderStepResult result = Rename(copy, target, place, record, owed);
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

FolderStepResult IntoTrash(const fs::path& source, const fs::path& place, const FolderStep& step,
                           const StepRecorder& record, const OwedPathGuard& owed);

// A rename into the trash is IntoTrash's.
FolderStepResult Rename(const fs::path& source, const fs::path& target, const FolderStep& step,
                        const StepRecorder& record, const OwedPathGuard& owed) {
    if (IsTrashPath(step.target)) return IntoTrash(source, target, step, record, owed);
    std::string error;
    int code = 0;
    const std::string done = source.string() + " renamed to " + target.string();
    if (RenameFolder(source, target, error, &code)) return {true, target, done, {}};
    if (code == EXDEV) return MoveAcross(source, target, step, record, owed, done);
    // A rename's error names both folders; the cause alone is said after them.
    const std::string cause = code != 0 ? std::strerror(code) : error;
    const bool inTheWay = code == EEXIST || code == ENOTEMPTY;
    return NotDone(
        source,
        Owing(step, source.string() + " could not be renamed to " + target.string() + ": " + cause,
              inTheWay ? target : source, code));
}

// Frees the place in the trash a step keeps source under, where a folder the step did not put
// there lies (a user's, put there after the move first ran): it is never removed. One a step
// still owes stops the step; any other is kept under a name of its own, with a line in the log.
FolderStepResult FreeTrashPlace(const fs::path& source, const fs::path& place,
                                const FolderStep& step, const OwedPathGuard& owed) {
    if (!PathExists(place)) return {};
    const std::string failure = source.string() + " could not be kept in the trash: ";
    const std::string words = owed ? owed(UserDataPathOf(place)) : std::string();
    if (!words.empty()) return NotDone(source, StoppedByOwed(step, failure + words, place));
    fs::path unadopted;
    std::string error;
    if (!KeepUnadopted(place, place.parent_path(), place.filename().string(), unadopted, error))
        return NotDone(source, Owing(step,
                                     failure + place.string() +
                                         ", a folder no change put there, is in the way and "
                                         "could not be kept under a name of its own: " +
                                         error,
                                     place, EEXIST));
    ReportStart(place.parent_path().parent_path(),
                {place.string() + ", a folder no change put there, was in the way of " +
                 source.string() + ", which the trash keeps there: kept as " + unadopted.string()});
    return {};
}

// The rename of source into its place in the trash that a move into the trash owes once it
// has made room there (a step of its own from then on, kRename): what lies there then is
// never removed (FreeTrashPlace).
FolderStepResult IntoTrash(const fs::path& source, const fs::path& place, const FolderStep& step,
                           const StepRecorder& record, const OwedPathGuard& owed) {
    const FolderStepResult freed = FreeTrashPlace(source, place, step, owed);
    if (!freed.done) return freed;
    const std::string done = source.string() + " kept in the trash as " + place.string();
    std::string error;
    int code = 0;
    if (RenameFolder(source, place, error, &code)) return {true, place, done, {}};
    if (code == EXDEV) return MoveAcross(source, place, step, record, owed, done);
    return NotDone(source,
                   Owing(step, source.string() + " could not be kept in the trash: " + error,
                         PathExists(place) ? place : source, code));
}

// The move into the trash that cannot take its plain name: a copy there that another step
// owes (its way out is that step's), or one it displaces that could not be given up (its
// removal's way out).
OwedStep Blocked(const fs::path& source, const TrashMove& move, const FolderStep& into,
                 const OwedPathGuard& owed) {
    const std::string failure = source.string() + " could not be kept in the trash: ";
    const std::string words = owed ? owed(UserDataPathOf(move.kept)) : std::string();
    if (!words.empty()) return StoppedByOwed(into, failure + words, move.kept);
    int code = EEXIST;
    for (const GiveUpFailure& left : move.left) {
        if (left.left == move.kept) code = left.code;
    }
    return Owing(into, failure + DisplacedCopyWords(move.kept), move.kept, code);
}

// A move into the trash as its first run makes it: the older copies it displaces are given up
// (ClearTrashName), and the rename into the plain name follows. What is owed from then on is
// that rename, preceded by the removal of each copy not given up: so no later run of the
// move gives up what lies under the plain name.
FolderStepResult ToTrash(const fs::path& source, const fs::path& trash, const FolderStep& step,
                         const StepRecorder& record, const OwedPathGuard& owed) {
    TrashMove move;
    const auto stepsOwe = [&owed](const fs::path& copy) {
        return owed && !owed(UserDataPathOf(copy)).empty();
    };
    const bool room = ClearTrashName(trash, step.target, move, stepsOwe);
    const FolderStep into{FolderStepAction::kRename, step.source, UserDataPathOf(move.kept), {}};
    FolderStepResult result;
    if (room) {
        result = IntoTrash(source, move.kept, into, record, owed);
    } else {
        result = NotDone(source, Blocked(source, move, into, owed));
    }
    std::vector<OwedStep> removals;
    for (const GiveUpFailure& left : move.left)
        removals.push_back(RemovalOwed(left));
    result.owed.insert(result.owed.begin(), removals.begin(), removals.end());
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

std::string DisplacedCopyWords(const fs::path& copy) {
    return copy.string() + ", an older copy it displaces, could not be given up (see that step's "
                           "warning)";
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
                               const StepRecorder& record, const OwedPathGuard& owed) {
    const fs::path source = userData / step.source;
    if (!PathExists(source)) return {};
    FolderStepResult result;
    switch (step.action) {
    case FolderStepAction::kGiveUp:
        return GiveUp(source, step);
    case FolderStepAction::kRename:
        result = Rename(source, userData / step.target, step, record, owed);
        break;
    case FolderStepAction::kToTrash:
        result = ToTrash(source, userData / kTrash, step, record, owed);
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
