// The folder changes of the asset table (folder_steps.h): recorded in the store before a
// change moves a folder, replaced by the steps it owes when its record is saved, and settled
// from the store alone: a change that was not saved is undone, a saved one finished. A step
// that fails stays in the store, under the name its folder has now, and is tried again by
// every later change and start; each says so while it still fails, with the cause and what
// the user can do.
#include <algorithm>

#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "daemon/file_system.h"
#include "daemon/folder_move.h"
#include "daemon/kill_point.h"
#include "daemon/start_log.h"
#include "daemon/table_store.h"

namespace fs = std::filesystem;

namespace {

// The warning of a step that failed: what, why, and the way out.
std::string OwedWarning(const std::string& change, const FolderStepResult& result) {
    return change + ": " + result.text +
           ". The database keeps this step and tries it again at every change and start; mend "
           "the cause (for a folder it may not change: chmod -R u+w " +
           result.where.string() + ") and the step finishes.";
}

} // namespace

void AssetTable::AttachChangeLocked(FolderSteps* change, TableChange& write) {
    if (!change) return;
    if (change->id != 0) write.dropChanges.push_back(change->id);
    if (change->steps.empty()) return;
    if (change->id == 0) change->id = nextChangeId_++;
    write.putChanges.push_back(change);
}

void AssetTable::KeepChangesLocked(const TableChange& write) {
    for (int64_t id : write.dropChanges) {
        changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                      [id](const FolderSteps& kept) { return kept.id == id; }),
                       changes_.end());
    }
    // What is kept is what the store holds: no kill point of the change that made it.
    for (const FolderSteps* change : write.putChanges) {
        changes_.push_back(*change);
        for (FolderStep& step : changes_.back().steps)
            step.killStep.clear();
    }
    std::sort(changes_.begin(), changes_.end(),
              [](const FolderSteps& a, const FolderSteps& b) { return a.id < b.id; });
}

bool AssetTable::RecordChangeLocked(FolderSteps& moves, std::string& error) {
    TableChange write;
    AttachChangeLocked(&moves, write);
    return SaveLocked(write, error);
}

bool AssetTable::MoveRecordedLocked(const FolderSteps& moves, std::string& error) {
    for (const FolderStep& step : moves.steps) {
        if (step.action != FolderStepAction::kMovedBefore) continue;
        if (!MoveFolder(UserData() / step.source, UserData() / step.target, error)) return false;
        KillPoint(step.killStep);
    }
    return true;
}

bool AssetTable::MakeMovesLocked(FolderSteps& moves, const std::string& failure,
                                 std::string& error) {
    std::string cause;
    if (!RecordChangeLocked(moves, cause)) {
        error = TableFailure(cause);
        return false;
    }
    if (MoveRecordedLocked(moves, cause)) return true;
    AbandonChangeLocked(moves);
    error = failure + cause + ".";
    return false;
}

void AssetTable::AbandonChangeLocked(FolderSteps& moves) {
    std::vector<std::string> texts;
    FolderSteps left{moves.id, moves.change, {}};
    for (size_t i = moves.steps.size(); i-- > 0;) {
        const FolderStepResult result = UndoFolderStep(UserData(), moves.steps, i);
        if (!result.done) {
            left.steps.insert(left.steps.begin(), moves.steps[i]);
            texts.push_back(moves.change + ", not saved: " + result.text);
        }
    }
    // What could not be undone stays recorded, and is undone by the next change or start.
    TableChange write;
    AttachChangeLocked(&left, write);
    std::string error;
    if (!SaveLocked(write, error)) texts.push_back(moves.change + ": " + TableFailure(error));
    ReportStart(UserData(), texts);
}

std::vector<FolderStepResult> AssetTable::FinishStepsLocked(FolderSteps& owed,
                                                            std::vector<std::string>* warnings) {
    std::vector<FolderStepResult> results;
    if (owed.steps.empty()) return results;
    FolderSteps left{owed.id, owed.change, {}};
    std::vector<std::string> failures;
    for (const FolderStep& step : owed.steps) {
        results.push_back(RunFolderStep(UserData(), step));
        const FolderStepResult& result = results.back();
        if (result.done) continue;
        left.steps.push_back(*result.owed);
        failures.push_back(OwedWarning(owed.change, result));
    }
    TableChange write;
    AttachChangeLocked(&left, write);
    std::string error;
    if (!SaveLocked(write, error)) failures.push_back(owed.change + ": " + TableFailure(error));
    ReportStart(UserData(), failures);
    if (warnings) warnings->insert(warnings->end(), failures.begin(), failures.end());
    return results;
}

FolderSteps AssetTable::SettleChangeLocked(const FolderSteps& change,
                                           std::vector<std::string>& texts,
                                           std::vector<std::string>& owed) {
    FolderSteps left{change.id, change.change, {}};
    const bool saved = IsSaved(change);
    const size_t count = change.steps.size();
    for (size_t n = 0; n < count; ++n) {
        // A change not saved is undone, its last move first.
        const size_t i = saved ? n : count - 1 - n;
        const FolderStep& step = change.steps[i];
        const FolderStepResult result =
            saved ? RunFolderStep(UserData(), step) : UndoFolderStep(UserData(), change.steps, i);
        if (result.done) {
            if (!result.text.empty()) texts.push_back(change.change + ": " + result.text);
            continue;
        }
        left.steps.insert(saved ? left.steps.end() : left.steps.begin(),
                          saved ? *result.owed : step);
        owed.push_back(OwedWarning(change.change, result));
    }
    return left;
}

bool AssetTable::SettleChangesLocked(std::vector<std::string>& texts,
                                     std::vector<std::string>& owed, std::string& error) {
    const std::vector<FolderSteps> changes = changes_;
    // The steps an earlier daemon stored (id 0) are removed together, in the transaction
    // that stores what is left of them as changes of their own.
    std::vector<FolderSteps> earlier;
    for (const FolderSteps& change : changes) {
        if (change.id == 0) earlier.push_back(SettleChangeLocked(change, texts, owed));
    }
    if (!earlier.empty()) {
        TableChange convert;
        convert.dropChanges = {0};
        for (FolderSteps& left : earlier) {
            if (left.steps.empty()) continue;
            left.id = nextChangeId_++;
            convert.putChanges.push_back(&left);
        }
        if (!SaveLocked(convert, error)) return false;
    }
    for (const FolderSteps& change : changes) {
        if (change.id == 0) continue;
        FolderSteps left = SettleChangeLocked(change, texts, owed);
        if (left.steps == change.steps) continue;
        TableChange write;
        AttachChangeLocked(&left, write);
        if (!SaveLocked(write, error)) return false;
    }
    return true;
}

bool AssetTable::ReadyToMoveLocked(std::string& error, std::vector<std::string>* warnings) {
    std::vector<std::string> texts;
    std::vector<std::string> owed;
    const bool ready = SettleChangesLocked(texts, owed, error);
    ReportStart(UserData(), texts);
    ReportStart(UserData(), owed);
    if (warnings) warnings->insert(warnings->end(), owed.begin(), owed.end());
    return ready;
}

std::vector<std::string> AssetTable::OwedNamesLocked(const std::string& place) const {
    std::vector<std::string> names;
    const std::string prefix = place + "/";
    for (const FolderSteps& change : changes_) {
        for (const FolderStep& step : change.steps) {
            for (const std::string& path : FolderStepPaths(step)) {
                if (path.compare(0, prefix.size(), prefix) == 0)
                    names.push_back(path.substr(prefix.size()));
            }
        }
    }
    return names;
}

bool AssetTable::ClearLeftoverLocked(const fs::path& leftover, const std::string& trashName,
                                     std::string& error) {
    if (!PathExists(leftover)) return true;
    const std::vector<std::string> owed =
        OwedNamesLocked(leftover.parent_path().filename().string());
    if (std::find(owed.begin(), owed.end(), leftover.filename().string()) != owed.end()) {
        error = leftover.string() +
                " is in the way: an earlier change still owes a step for it, which fails (see "
                "its warning); once that step is done, try again";
        return false;
    }
    // A copy cut short, or a part left of a removal, is only ever given up.
    if (IsRemovalName(leftover.filename().string())) {
        GiveUpFailure failure;
        if (GiveUpFolder(leftover, {}, &failure)) return true;
        error = failure.left.string() + " cannot be removed: " + failure.cause;
        return false;
    }
    fs::path kept;
    return KeepInTrash(leftover, UserData() / kTrash, trashName, kept, error);
}

std::vector<std::string> AssetTable::FinishSavedChanges() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> texts;
    std::vector<std::string> owed;
    std::string error;
    if (!SettleChangesLocked(texts, owed, error)) texts.push_back(TableFailure(error));
    texts.insert(texts.end(), owed.begin(), owed.end());
    return texts;
}
