// FolderStep: a folder move that a change still owes once its record is saved. A change that
// moves folders writes the steps it has left in the same transaction of the table store
// that saves its record, runs them, and then clears them. A start runs the steps a kill left
// in the store before anything else, so a change that was saved is finished exactly as it
// would have been (the folder it gave up is given up, never kept in the trash as a newer
// copy), while the folders of a change that was not saved, which left no steps, are put
// back by the start-up repair (daemon/README.md, "Kills"). Running a step twice does
// nothing more: a step whose folder is gone is done.
// Paths are relative to UserData, "<place>/<name>" with place "local", "editing" or "trash",
// so a damaged row can never point a move outside UserData.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a step does with its source folder. The values are stored: never renumber them.
enum class FolderStepAction : int32_t {
    kGiveUp = 1,  // given up (GiveUpFolder): the folder a commit or revert set aside
    kRename = 2,  // renamed to target, a path like source: a copy made beside its place
    kToTrash = 3, // kept in the trash among the copies of target, a name (MoveToTrash), its
                  // older copies given up, as a deletion or an install over an asset does
};

struct FolderStep {
    FolderStepAction action = FolderStepAction::kGiveUp;
    std::string source;
    std::string target;
    // Not stored: the kill point (daemon/kill_point.h) a running change passes after the step
    // (inside the removal, for kGiveUp).
    std::string killStep;
};

// The steps of one change and what the change was ("commit of <kuid:1:2>"), for the log.
struct FolderSteps {
    std::string change;
    std::vector<FolderStep> steps;
};

// Whether the step's paths are UserData paths of the form above and its action known.
bool IsUsableFolderStep(const FolderStep& step);

// The UserData path "<place>/<name>" of a folder in it, from the place and the name, or
// from the folder's full path.
std::string UserDataPath(const char* place, const std::string& name);
std::string UserDataPathOf(const std::filesystem::path& folder);

// What running a step did: done (its folder is where the step puts it, or gone), where the
// folder is now (the trash copy a kToTrash step made; the source when the step failed;
// empty when there was no folder) and, when something happened, a sentence for the log.
struct FolderStepResult {
    bool done = true;
    std::filesystem::path where;
    std::string text;
};

FolderStepResult RunFolderStep(const std::filesystem::path& userData, const FolderStep& step);
