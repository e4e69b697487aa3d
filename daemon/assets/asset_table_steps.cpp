// The folder changes of the asset table (folder_steps.h): recorded in the store before a
// change moves a folder, replaced by the steps it owes when its record is saved, and settled
// from the store alone: a change that was not saved is undone, a saved one finished, by one
// loop. A step that fails stays in the store, under the name its folder has now, and is tried
// again by every later change and start; each says so while it still fails, under the asset
// the step concerns, with the cause and the way out that fits it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/daemon_log.h"
#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/folders/start_log.h"
#include "daemon/folders/trash_policy.h"
#include "daemon/store/table_store.h"

namespace fs = std::filesystem;

namespace {

// The warning of a step that failed: what, why, and the way out.
std::string OwedWarning(const std::string& change, const OwedStep& owed) {
    return change + ": " + owed.failure +
           ". The database keeps this step and tries it again at every change and start; " +
           owed.wayOut + ", and the step finishes.";
}

// The earlier changes a change that keeps a copy in the trash makes older: an earlier step
// still owed that would keep a copy under the same name was kept before it, so once it can
// run it gives its folder up, and the trash keeps the newer copy (trash_policy.h). A step's
// place in the trash follows when its change was made, never when its move finally runs.
class OlderCopies {
  public:
    OlderCopies(const fs::path& userData, const std::vector<FolderSteps>& stored,
                TableChange& write)
        : userData_(userData), stored_(stored), write_(write) {}

    void Mark(const FolderSteps& newer) {
        for (const FolderStep& kept : newer.steps) {
            if (kept.action != FolderStepAction::kToTrash) continue;
            for (const FolderSteps& earlier : stored_) {
                if (earlier.id == 0 || earlier.id >= newer.id) continue;
                MarkSteps(earlier, kept.target, newer.change);
            }
        }
    }
    // Whether the step keeps a folder in the trash under the name: a move into the trash, or
    // the rename into its place that such a move owes once it has run.
    static bool KeepsAs(const FolderStep& step, const std::string& name) {
        if (step.action == FolderStepAction::kToTrash) return step.target == name;
        return step.action == FolderStepAction::kRename &&
               step.target == UserDataPath(kTrash, name);
    }
    // A warning each, under the asset of the earlier change.
    const AssetWarnings& Told() const { return told_; }

  private:
    void MarkSteps(const FolderSteps& earlier, const std::string& name, const std::string& by) {
        for (size_t i = 0; i < earlier.steps.size(); ++i) {
            const FolderStep& step = earlier.steps[i];
            if (!KeepsAs(step, name)) continue;
            FolderSteps& rewritten = Rewritten(earlier);
            rewritten.steps[i] = {FolderStepAction::kGiveUp, step.source, "", {}};
            told_.push_back({ChangeAsset(earlier),
                             earlier.change + ": " + (userData_ / step.source).string() +
                                 " is older than the copy " + by + " keeps as trash/" + name +
                                 ": once its step can run it is given up, and the trash keeps "
                                 "the newer copy"});
        }
    }
    FolderSteps& Rewritten(const FolderSteps& earlier) {
        auto [at, added] = rewritten_.try_emplace(earlier.id, earlier);
        if (added) {
            write_.dropChanges.push_back(earlier.id);
            write_.putChanges.push_back(&at->second);
        }
        return at->second;
    }

    fs::path userData_;
    const std::vector<FolderSteps>& stored_;
    TableChange& write_;
    std::map<int64_t, FolderSteps> rewritten_;
    AssetWarnings told_;
};

// Gives the source of a move not made its name back from its name of removal. One that
// cannot take it is logged: the undo then moves the copy back in its place (the record
// says the source is whole), and the next start removes what bears the name of removal.
void NameBack(const fs::path& leaving, const fs::path& source) {
    std::string error;
    int code = 0;
    if (RenameFolder(leaving, source, error, &code)) return;
    LogDaemonLine(source.string() +
                  ", the source of a move not made, cannot take its name back from " +
                  leaving.string() + " (" + (code != 0 ? std::strerror(code) : error) +
                  "): the undo moves its copy back in its place");
}

} // namespace

KUID ChangeAsset(const FolderSteps& change) {
    const size_t of = change.change.rfind(" of <");
    if (of == std::string::npos) return KUID::Null();
    return KUID::Parse(change.change.c_str() + of + 4, true);
}

void AssetTable::AttachChangeLocked(FolderSteps* change, TableChange& write) {
    if (!change) return;
    if (change->id != 0) write.dropChanges.push_back(change->id);
    if (change->steps.empty()) return;
    if (change->id == 0) change->id = nextChangeId_++;
    write.putChanges.push_back(change);
}

bool AssetTable::WriteChangesLocked(const TableChange& change, std::string& error) {
    madeOlder_.clear();
    TableChange write = change;
    OlderCopies older(UserData(), changes_, write);
    for (const FolderSteps* put : change.putChanges)
        older.Mark(*put);
    if (!store_->Write(write, error)) return false;
    KeepChangesLocked(write);
    madeOlder_ = older.Told();
    std::vector<std::string> lines;
    for (const AssetWarning& warning : madeOlder_)
        lines.push_back(warning.text);
    ReportStart(UserData(), lines);
    return true;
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

// A move that cannot be a rename falls back to a copy: the change records that before the
// copy starts, so an undo knows the source is whole and the target only a copy, and records
// the move as made once the source bears its name of removal, before that is removed. So at
// every instant the record says which folder is the asset's: the source while it is whole,
// the copy once the source is given up, and a folder found later under the source's name is
// none of the change's.
bool AssetTable::MoveRecordedStepLocked(FolderSteps& moves, FolderStep& step, std::string& error) {
    const fs::path source = UserData() / step.source;
    const fs::path target = UserData() / step.target;
    int code = 0;
    if (RenameFolder(source, target, error, &code)) return true;
    if (code != EXDEV) return false;
    step.action = FolderStepAction::kCopiedBefore;
    if (!RecordChangeLocked(moves, error)) {
        step.action = FolderStepAction::kMovedBefore;
        error = TableFailure(error);
        return false;
    }
    KillPoint(kCrossingBegun);
    if (!CopyFolderIntoPlace(source, target, error)) return false;
    GiveUpFailure failure;
    std::string unflushed;
    const fs::path leaving = SetForRemoval(source, &failure, &unflushed);
    if (leaving.empty()) {
        // The source is still whole: the copy goes, as a move not made.
        error = "cannot remove the folder " + source.string() + ": " + failure.cause;
        return false;
    }
    // The source takes its name back (else the undo puts the copy there), and the copy goes,
    // as a move not made: when its rename for removal may not last, and when the record
    // cannot say the move is made.
    if (!unflushed.empty()) {
        error = unflushed;
        NameBack(leaving, source);
        return false;
    }
    KillPoint(kCrossingSourceRenamed);
    step.action = FolderStepAction::kMovedBefore;
    if (!RecordChangeLocked(moves, error)) {
        step.action = FolderStepAction::kCopiedBefore;
        NameBack(leaving, source);
        error = TableFailure(error);
        return false;
    }
    GiveUpFolder(leaving);
    KillPoint(kCrossingSourceRemoved);
    return true;
}

bool AssetTable::MoveRecordedLocked(FolderSteps& moves, std::string& error) {
    for (FolderStep& step : moves.steps) {
        if (step.action != FolderStepAction::kMovedBefore) continue;
        if (!MoveRecordedStepLocked(moves, step, error)) return false;
        KillPoint(step.killStep);
    }
    return true;
}

bool AssetTable::MakeMovesLocked(FolderSteps& moves, const std::string& failure,
                                 std::string& error) {
    std::string cause;
    if (!FoldersFreeLocked(moves, cause)) {
        error = failure + cause + ".";
        return false;
    }
    if (!RecordChangeLocked(moves, cause)) {
        error = TableFailure(cause);
        return false;
    }
    if (MoveRecordedLocked(moves, cause)) return true;
    AbandonChangeLocked(moves);
    error = failure + cause + ".";
    return false;
}

FolderSteps AssetTable::RunChangeLocked(const FolderSteps& change, StepReport& report) {
    FolderSteps left{change.id, change.change, {}};
    const bool saved = IsSaved(change);
    const size_t count = change.steps.size();
    report.results.assign(count, {});
    report.recorded = false;
    for (size_t n = 0; n < count; ++n) {
        // A change not saved is undone, its last move first.
        const size_t i = saved ? n : count - 1 - n;
        const StepRecorder record = [&](const std::vector<FolderStep>& now, std::string& error) {
            if (!RecordStepLocked(change, left, i, now, error)) return false;
            report.recorded = true;
            return true;
        };
        const StepRecorder recorder = change.id != 0 ? record : StepRecorder();
        // A step of this change that failed before this one (the removal of an older copy a
        // move into the trash displaces) is named as such; another change's as the guard says.
        const OwedPathGuard owed = [&](const std::string& path) {
            for (const FolderStep& failed : left.steps) {
                const std::vector<std::string> needed = FolderStepPaths(failed);
                if (std::find(needed.begin(), needed.end(), path) != needed.end())
                    return DisplacedCopyWords(UserData() / path);
            }
            return OwedPathLocked(path, change.id);
        };
        FolderStepResult& result = report.results[i] =
            saved ? RunFolderStep(UserData(), change.steps[i], recorder, owed)
                  : UndoFolderStep(UserData(), change.steps, i, recorder);
        if (result.done && !result.text.empty())
            report.done.push_back(change.change + ": " + result.text);
        std::vector<FolderStep> kept;
        for (const OwedStep& owed : result.owed) {
            kept.push_back(owed.step);
            report.owed.push_back({ChangeAsset(change), OwedWarning(change.change, owed)});
        }
        left.steps.insert(saved ? left.steps.end() : left.steps.begin(), kept.begin(), kept.end());
    }
    return left;
}

// The change as stored while its step i runs: the steps not yet run as they were, those run
// as left, and step i as now.
bool AssetTable::RecordStepLocked(const FolderSteps& change, const FolderSteps& left, size_t i,
                                  const std::vector<FolderStep>& now, std::string& error) {
    const auto step = change.steps.begin() + static_cast<ptrdiff_t>(i);
    const bool saved = IsSaved(change);
    FolderSteps stored{change.id, change.change, {}};
    stored.steps.assign(saved ? left.steps.begin() : change.steps.begin(),
                        saved ? left.steps.end() : step);
    stored.steps.insert(stored.steps.end(), now.begin(), now.end());
    stored.steps.insert(stored.steps.end(), saved ? step + 1 : left.steps.begin(),
                        saved ? change.steps.end() : left.steps.end());
    TableChange write;
    AttachChangeLocked(&stored, write);
    return SaveLocked(write, error);
}

// What the report gained since doneFrom and owedFrom: its lines, written to the start log as
// they happen (doneFrom beyond the report: no done texts).
void AssetTable::LogReportLocked(const StepReport& report, size_t doneFrom, size_t owedFrom) {
    std::vector<std::string> lines;
    if (doneFrom < report.done.size())
        lines.assign(report.done.begin() + static_cast<ptrdiff_t>(doneFrom), report.done.end());
    for (size_t i = owedFrom; i < report.owed.size(); ++i)
        lines.push_back(report.owed[i].text);
    ReportStart(UserData(), lines);
}

bool AssetTable::SettleLocked(const FolderSteps& change, StepReport& report, std::string& error,
                              bool logDone) {
    const size_t doneFrom = logDone ? report.done.size() : SIZE_MAX;
    const size_t owedFrom = report.owed.size();
    const FolderSteps left = RunChangeLocked(change, report);
    bool saved = true;
    if (report.recorded || left.steps != change.steps) {
        TableChange write;
        FolderSteps stored = left;
        AttachChangeLocked(&stored, write);
        saved = SaveLocked(write, error);
        if (!saved) {
            storeBehind_ = true;
            report.owed.push_back(
                {ChangeAsset(change), change.change + ": " + TableFailure(error)});
        }
    }
    LogReportLocked(report, doneFrom, owedFrom);
    return saved;
}

void AssetTable::AbandonChangeLocked(FolderSteps& moves) {
    // What could not be undone stays recorded, and is undone by the next change or start.
    StepReport report;
    std::string error;
    SettleLocked(moves, report, error, false);
}

std::vector<FolderStepResult> AssetTable::FinishStepsLocked(FolderSteps& owed,
                                                            AssetWarnings* warnings) {
    // What the change's save made older is told with its steps: until then, the way out an
    // earlier warning gave reads as keeping that folder.
    StepReport report;
    report.owed.swap(madeOlder_);
    std::string error;
    SettleLocked(owed, report, error, false);
    if (warnings) warnings->insert(warnings->end(), report.owed.begin(), report.owed.end());
    return report.results;
}

bool AssetTable::SettleChangesLocked(StepReport& report, std::string& error) {
    const std::vector<FolderSteps> changes = changes_;
    // The steps an earlier daemon stored (id 0) are removed together, in the transaction
    // that stores what is left of them as changes of their own.
    const size_t doneFrom = report.done.size();
    const size_t owedFrom = report.owed.size();
    TableChange convert;
    std::vector<FolderSteps> earlier;
    for (const FolderSteps& change : changes) {
        if (change.id != 0) continue;
        convert.dropChanges = {0};
        earlier.push_back(RunChangeLocked(change, report));
    }
    for (FolderSteps& left : earlier) {
        if (left.steps.empty()) continue;
        left.id = nextChangeId_++;
        convert.putChanges.push_back(&left);
    }
    const bool converted = convert.dropChanges.empty() || SaveLocked(convert, error);
    LogReportLocked(report, doneFrom, owedFrom);
    if (!converted) {
        storeBehind_ = true;
        return false;
    }
    for (const FolderSteps& change : changes) {
        if (change.id != 0 && !SettleLocked(change, report, error)) return false;
    }
    storeBehind_ = false;
    return true;
}

bool AssetTable::ReadyToMoveLocked(std::string& error, AssetWarnings* warnings, bool settled) {
    if (settled && !storeBehind_) return true;
    StepReport report;
    const bool ready = SettleChangesLocked(report, error);
    if (warnings) warnings->insert(warnings->end(), report.owed.begin(), report.owed.end());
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

std::string AssetTable::OwedPathLocked(const std::string& path,
                                       std::optional<int64_t> except) const {
    for (const FolderSteps& change : changes_) {
        if (except && change.id == *except) continue;
        for (const FolderStep& step : change.steps) {
            const std::vector<std::string> needed = FolderStepPaths(step);
            if (std::find(needed.begin(), needed.end(), path) != needed.end())
                return (UserData() / path).string() +
                       " is in the way: an earlier change still owes a step for it, which fails "
                       "(see its warning)";
        }
    }
    return {};
}

bool AssetTable::FolderFreeLocked(const std::string& path, std::string& error) const {
    const std::string owed = OwedPathLocked(path);
    if (owed.empty()) return true;
    error = owed + "; once that step is done, try again";
    return false;
}

bool AssetTable::PathsFreeLocked(const std::vector<fs::path>& folders, std::string& error) const {
    for (const fs::path& folder : folders) {
        if (!FolderFreeLocked(UserDataPathOf(folder), error)) return false;
    }
    return true;
}

bool AssetTable::FoldersFreeLocked(const FolderSteps& change, std::string& error) const {
    for (const FolderStep& step : change.steps) {
        for (const std::string& path : FolderStepPaths(step)) {
            if (!FolderFreeLocked(path, error)) return false;
        }
    }
    return true;
}

bool AssetTable::ClearLeftoverLocked(const fs::path& leftover, const std::string& trashName,
                                     std::string& error) {
    if (!PathExists(leftover)) return true;
    if (!FolderFreeLocked(UserDataPathOf(leftover), error)) return false;
    // A copy cut short, or a part left of a removal, is only ever given up.
    if (IsRemovalName(leftover.filename().string())) {
        GiveUpFailure failure;
        if (GiveUpFolder(leftover, {}, &failure)) return true;
        error = failure.left.string() + " cannot be removed: " + failure.cause;
        return false;
    }
    fs::path kept;
    if (!KeepUnadopted(leftover, UserData() / kTrash, trashName, kept, error)) return false;
    ReportStart(UserData(), {leftover.string() +
                             ", a folder no change recorded, was in the way "
                             "of a change: kept as " +
                             kept.string()});
    return true;
}

std::vector<std::string> AssetTable::FinishSavedChanges() {
    std::lock_guard<std::mutex> hold(lock_);
    // The changes a kill left are few: finishing them is one step of the start (StartSteps).
    const std::lock_guard<std::mutex> step(StartSteps());
    StepReport report;
    std::string error;
    if (!SettleChangesLocked(report, error)) {
        report.done.push_back(TableFailure(error));
        ReportStart(UserData(), {report.done.back()});
    }
    std::vector<std::string> texts = report.done;
    for (const AssetWarning& warning : report.owed)
        texts.push_back(warning.text);
    return texts;
}
