// FolderSteps: the folder moves of one change of the asset table, recorded in the table store
// before they are made. A change that moves folders first stores the moves it is about to
// make before its save (a folder set aside, an edit copy moved into place, a copy made beside
// its place), then makes them; the transaction that saves its record replaces them with the
// steps it still owes once saved (give a set-aside folder up, rename a copy into place, keep
// a folder among an asset's copies in the trash); the change runs those, and what it could
// not do stays stored, retried by every later change and start until it is done. So a start
// decides from the store alone: a change that was not saved is undone move by move, one that
// was saved is finished, each step going by its record and by which of the folders it names
// are there, never by a folder's name (daemon/README.md, "Kills").
// Undoing or running a step twice does nothing more: each looks at where its folders are.
// Paths are relative to UserData, "<place>/<name>" with place "local", "editing" or "trash",
// so a damaged row can never point a move outside UserData.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What a step does. The values are stored: never renumber them.
enum class FolderStepAction : int32_t {
    // Owed once the change is saved.
    kGiveUp = 1,  // source given up (GiveUpFolder); target, when set, the name of removal it
                  // takes (a name folder_move.h's removal finishes)
    kRename = 2,  // source renamed to target, a path like source: a copy made beside its
                  // place, or a folder kept in the trash by a move into it
    kToTrash = 3, // source kept in the trash as the newest copy of target, a name: as it
                  // first runs, the older copies it displaces are given up (ClearTrashName);
                  // owed from then on as a kRename into the trash (each copy not given up
                  // owed as a kGiveUp before it), which gives up nothing it finds there
    // Made before the save; undone when the change was not saved.
    kMovedBefore = 11,  // source moved to target: target goes back to source
    kMadeBefore = 12,   // source, a copy made beside its place: given up
    kCopiedBefore = 13, // source being copied to target across file systems, source whole
                        // until the step is kMovedBefore again: a target there is given up
};

struct FolderStep {
    FolderStepAction action = FolderStepAction::kGiveUp;
    std::string source;
    std::string target;
    // Not stored: the kill point (daemon/folders/kill_point.h) a running change passes after the
    // step (inside the removal, for kGiveUp).
    std::string killStep;

    bool operator==(const FolderStep&) const = default;
};

// One change's steps, under the id that names its rows in the store (0: not stored yet), and
// what the change was ("commit of <kuid:1:2>"), for the log.
struct FolderSteps {
    int64_t id = 0;
    std::string change;
    std::vector<FolderStep> steps;
};

// Whether the step is one a change makes before its save (undone when it was not saved).
bool IsBeforeSave(FolderStepAction action);
// Whether the change was saved: it holds only steps owed after a save (or none).
bool IsSaved(const FolderSteps& change);

// Whether the step's paths are UserData paths of the form above and its action known.
bool IsUsableFolderStep(const FolderStep& step);

// The UserData path "<place>/<name>" of a folder in it, from the place and the name, or
// from the folder's full path.
std::string UserDataPath(const char* place, const std::string& name);
std::string UserDataPathOf(const std::filesystem::path& folder);

// A step still owed after a try: the step as it is owed now (under the name its folder has
// now), what failed, a sentence, and the way out that fits the cause, for the user.
struct OwedStep {
    FolderStep step;
    std::string failure;
    std::string wayOut;
};

// What running or undoing a step did: done (its folder is where the step puts it, or gone);
// where the folder is now (the trash copy a kToTrash step made; empty when there was no
// folder); when something happened, a sentence for the log; and what is still owed: the
// step itself when not done, and the removals of older copies a move into the trash could
// not finish.
struct FolderStepResult {
    bool done = true;
    std::filesystem::path where;
    std::string text;
    std::vector<OwedStep> owed;
};

// The way out of a failure of errno code on folder: "chmod -R u+rwx '<folder>'" for a folder
// the daemon's user may not change, "move <folder> aside" for one in the way, and so on.
std::string FolderWayOut(const std::filesystem::path& folder, int code);

// Stores, in one flushed transaction, that the step being run or undone is owed as now from
// this instant on, in its place among its change's steps: a move across file systems records
// so what it has done (below). False with the cause when the store cannot take it; the step
// then goes no further. Empty where nothing records (an earlier daemon's steps): such a move
// is then MoveFolder's copy.
using StepRecorder = std::function<bool(const std::vector<FolderStep>& now, std::string& error)>;

// The asset table's one guard of the names steps still owe (FolderFreeLocked in
// daemon/assets/asset_table.h), for a step being run: the words saying that another step still
// owed needs the UserData path, so what lies there is that step's; empty when none does.
using OwedPathGuard = std::function<std::string(const std::string& path)>;
// The guard's words for an older copy a move into the trash displaces whose removal, a step
// of the same change, failed before the move.
std::string DisplacedCopyWords(const std::filesystem::path& copy);

// Runs a step owed after a save. A rename or a move into the trash across file systems makes
// its copy beside its place, then records the step as the rename of that copy into place and
// the source's give-up, and runs those. A move into the trash gives up the older copies it
// displaces as it first runs, and never after: what a later run finds in its place in the
// trash is not removed. A folder a step still owes there (owed says so) stops it; any other is
// kept under a name of its own (KeepUnadopted), with a line in the log, and the move runs.
FolderStepResult RunFolderStep(const std::filesystem::path& userData, const FolderStep& step,
                               const StepRecorder& record, const OwedPathGuard& owed);
// Undoes steps[i], a step made before a save, from where its folders are now, as the record
// says, never guessing from what is on disk: a move whose target is there goes back; a
// folder found under the name it goes back to is none of the change's (the record says the
// move took that name's folder away), so it is kept in the trash under a name of its own
// first (trash_policy.h); a copy across file systems whose source the record says is whole
// is given up; a copy made is given up (a part of it a removal leaves is owed as made before,
// under the name of removal it bears). A move into a name an earlier step of the change
// had to free first (its source, as a commit sets the installed folder aside before it
// moves the edit copy into its place) was not made while that earlier step's target is
// missing: whatever holds the name then is not the move's. A move back across file systems
// is recorded as a copy before the copy starts.
FolderStepResult UndoFolderStep(const std::filesystem::path& userData,
                                const std::vector<FolderStep>& steps, size_t i,
                                const StepRecorder& record);
// The UserData paths of folders the step still needs: no change may move a folder to one.
std::vector<std::string> FolderStepPaths(const FolderStep& step);
