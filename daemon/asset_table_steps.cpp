// The folder steps of saved changes (folder_steps.h), as the asset table runs them: right
// after the change that saved them, and at start for a change a kill cut short. Steps are
// cleared from the store once run; a step that failed leaves its folder where it was, under
// its set-aside name, and says so in the daemon's log.
#include "daemon/asset_table.h"
#include "daemon/start_log.h"
#include "daemon/table_store.h"

namespace {

std::string ClearFailure(const std::string& cause) {
    return "the folder steps of a finished change cannot be cleared from the asset table: " + cause;
}

} // namespace

std::vector<FolderStepResult> AssetTable::FinishStepsLocked(const FolderSteps& steps) {
    std::vector<FolderStepResult> results;
    // A change that owed no step saved none: there is nothing to clear.
    if (steps.steps.empty()) return results;
    std::vector<std::string> failures;
    for (const FolderStep& step : steps.steps) {
        results.push_back(RunFolderStep(UserData(), step));
        if (!results.back().done) failures.push_back(steps.change + ": " + results.back().text);
    }
    TableChange clear;
    clear.clearSteps = true;
    std::string error;
    if (!SaveLocked(clear, error)) failures.push_back(ClearFailure(error));
    ReportStart(UserData(), failures);
    return results;
}

bool AssetTable::RunSavedStepsLocked(std::vector<std::string>& texts, std::string& error) {
    if (savedSteps_.empty()) return true;
    for (const FolderSteps& change : savedSteps_) {
        for (FolderStep step : change.steps) {
            step.killStep.clear();
            const FolderStepResult result = RunFolderStep(UserData(), step);
            if (!result.text.empty()) texts.push_back(change.change + ": " + result.text);
        }
    }
    TableChange clear;
    clear.clearSteps = true;
    std::string cause;
    if (SaveLocked(clear, cause)) return true;
    error = ClearFailure(cause);
    return false;
}

bool AssetTable::ReadyToMoveLocked(std::string& error) {
    std::vector<std::string> texts;
    const bool ready = RunSavedStepsLocked(texts, error);
    ReportStart(UserData(), texts);
    return ready;
}

std::vector<std::string> AssetTable::FinishSavedChanges() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> texts;
    std::string error;
    if (!RunSavedStepsLocked(texts, error)) texts.push_back(error);
    return texts;
}
