// The installer's common steps: which request it answers, settling a staged asset against
// the table (install, replace or hold), placing it in "local", and the book of assets that
// wait for an answer. Installs change the table under one lock, so two clients installing
// the same asset cannot both find it absent.
#include "daemon/assets/asset_install.h"

#include "daemon/folders/asset_table_names.h"
#include "daemon/wire/daemon_interface_text.h"

namespace fs = std::filesystem;

namespace {

// Names tried after the plain one when that is taken ("..._2" and on).
constexpr int kMaxFolderSuffix = 1000;

// A name is in use also while a folder of that name is set aside to be put back
// (daemon/folders/set_aside_endings.h), so the start-up repair never puts an earlier asset's folder
// back in place of a new one.
bool NameInUse(AssetTable& table, const std::string& name) {
    const fs::path userData = table.UserData();
    std::vector<fs::path> taken = {userData / kLocal / name, userData / kEditing / name};
    for (const SetAsideEnding& row : kSetAsideEndings) {
        if (const char* place = PlaceFolder(row.place))
            taken.push_back(userData / place / (name + row.ending));
    }
    for (const fs::path& path : taken) {
        std::error_code error;
        // symlink_status reports a link, even a dangling one, as present, and a path whose status
        // cannot be read comes back as type none rather than not_found, so an unreadable place
        // also counts the name as taken.
        if (fs::symlink_status(path, error).type() != fs::file_type::not_found) return true;
    }
    // No folder exists under any of the names, but a record in the table may still claim the name.
    return table.HasFolder(name);
}

// A name in "local" that no folder and no record uses; empty when none was found.
std::string FreeFolderName(AssetTable& table, const KUID& kuid) {
    const std::string plain = AssetFolderName(kuid);
    if (!NameInUse(table, plain)) return plain;
    // If "X" is taken, the names "X_2" through "X_1000" are tried in order, 999 more checks at
    // most. When every one of them is in use, the result is empty and PlaceLocked turns that into
    // an error.
    for (int suffix = 2; suffix <= kMaxFolderSuffix; ++suffix) {
        const std::string name = plain + "_" + std::to_string(suffix);
        if (!NameInUse(table, name)) return name;
    }
    return {};
}

} // namespace

AssetInstaller::AssetInstaller(std::shared_ptr<AssetTable> table, DaemonRecord& record)
    : table_(std::move(table)), record_(record), staging_(table_->UserData()) {}

bool AssetInstaller::Answer(const DaemonRequest& request, DaemonResponse& response) {
    switch (request.id) {
    case kRequestInstallFromFolder:
        InstallFolder(request, response);
        break;
    case kRequestInstallArchive:
        InstallArchive(request, response);
        break;
    default:
        return false;
    }
    // Runs after either install request, including one whose staged assets are now waiting. The
    // staging root goes only once no staged folder is left in it.
    staging_.RemoveRootWhenEmpty();
    return true;
}

AssetInstaller::Outcome AssetInstaller::Settle(StagedAsset staged, InstallRun& run) {
    // The lock is held from Find through PlaceLocked. Because of that, the check for an installed
    // copy and the move into "local" cannot interleave with another client's install of the same
    // KUID.
    std::lock_guard<std::mutex> hold(lock_);
    const std::optional<AssetRecord> installed = table_->Find(staged.kuid);
    // The asset is held only when a copy is installed and the caller can answer the question.
    // Without a handler, the installed copy is replaced at once.
    if (installed && run.HasHandler()) {
        run.Hold(std::move(staged), *installed);
        return Outcome::kWaiting;
    }
    fs::path keptEdits;
    AssetWarnings warnings;
    const std::string failure =
        PlaceLocked(staged, installed.has_value(), run.OwedSettled(), &keptEdits, &warnings);
    // Warnings from folder steps are logged even when the placing then fails.
    for (const AssetWarning& warning : warnings)
        run.Add(ResultsLogKind::Warning, warning.kuid, warning.text);
    if (!failure.empty()) {
        // On failure the staged folder is removed, so a failed asset leaves nothing in staging.
        InstallStaging::Discard(staged.folder);
        run.Error(staged.kuid, failure);
        return Outcome::kFailed;
    }
    // The edits warning is given only when the replaced record was open for editing.
    if (installed && installed->editing) ReportReplacedEdits(*installed, keptEdits, run);
    for (const std::string& warning : UnreadableDependencies(table_->Config(staged.kuid)))
        run.Add(ResultsLogKind::Warning, staged.kuid, warning);
    run.Add(ResultsLogKind::Success, staged.kuid,
            installed ? "Installed, replacing the earlier copy." : "Installed.");
    return Outcome::kInstalled;
}

void AssetInstaller::ReportReplacedEdits(const AssetRecord& installed, const fs::path& keptEdits,
                                         InstallRun& run) {
    const fs::path installation = table_->UserData().parent_path();
    // A record without a name is shown by its KUID tag.
    const std::string name =
        installed.name.empty() ? std::string(installed.kuid.ToTag().View()) : installed.name;
    const ResultsLogParameters parameters = {
        {"asset_name", Kiv::String(name)},
        {"action", Kiv::String(DaemonInterfaceText(installation, "$kav_prompt_overwritten"))},
    };
    run.Add(ResultsLogKind::Warning, installed.kuid,
            DaemonInterfaceText(installation, "$kav_prompt_openforedit_log"), &parameters);
    if (keptEdits.empty()) return;
    run.Add(ResultsLogKind::Information, installed.kuid,
            "The asset's edits were kept in " + keptEdits.string() + ".");
}

std::string AssetInstaller::PlaceLocked(const StagedAsset& staged, bool replace, bool* settled,
                                        fs::path* keptEdits, AssetWarnings* warnings) {
    // The free name is chosen under the same lock as the install. This keeps another install from
    // taking the name in between.
    const std::string name = FreeFolderName(*table_, staged.kuid);
    if (name.empty()) return "There is no free folder name for the asset in \"local\".";
    std::string why;
    if (table_->Install(staged.folder, name, replace, keptEdits, why, warnings, settled)) return {};
    return why;
}

void AssetInstaller::Book(InstallRun& run) {
    if (!run.HasHeld()) return;
    const WaitingKey key{run.Request().client, run.Request().transactionId};
    std::vector<Waiting> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A second booking under the same client and transaction replaces the first one. The first
        // one's staged folders are then discarded.
        auto same = waiting_.find(key);
        if (same != waiting_.end()) {
            dropped.push_back(std::move(same->second));
            waiting_.erase(same);
        }
        // The map is keyed by client and transaction, not by age, so the oldest entry is found by
        // scanning for the smallest order. With 16 waiting, one entry is expired here and the new
        // entry makes 16 again.
        while (waiting_.size() >= kMaxWaitingInstalls) {
            auto oldest = waiting_.begin();
            for (auto at = waiting_.begin(); at != waiting_.end(); ++at) {
                if (at->second.order < oldest->second.order) oldest = at;
            }
            record_.Line("install-expired " + std::to_string(oldest->first.first) +
                         " tid=" + std::to_string(oldest->first.second));
            dropped.push_back(std::move(oldest->second));
            waiting_.erase(oldest);
        }
        waiting_[key] = Waiting{nextOrder_++, run.TakeHeld()};
    }
    // The dropped folders are removed after the lock is released.
    for (const Waiting& waiting : dropped) {
        for (const StagedAsset& staged : waiting.assets)
            InstallStaging::Discard(staged.folder);
    }
}

void AssetInstaller::TakeAnswer(int client, uint32_t transactionId, int32_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = waiting_.find({client, transactionId});
    // An answer for a transaction that is not waiting, for example one already answered or
    // expired, does nothing.
    if (found == waiting_.end()) return;
    const Waiting waiting = std::move(found->second);
    waiting_.erase(found);
    // Only 2 and 3 replace the installed copy; any other value keeps it, and every staged folder
    // is discarded.
    const bool replace = answer == kAnswerReplace || answer == kAnswerReplaceAll;
    int replaced = 0;
    int failed = 0;
    bool settled = false;
    for (const StagedAsset& staged : waiting.assets) {
        // A failed place is counted and its folder discarded like a kept one. The installed copy
        // stays in that case.
        if (replace && PlaceLocked(staged, true, &settled).empty()) {
            ++replaced;
            continue;
        }
        if (replace) ++failed;
        InstallStaging::Discard(staged.folder);
    }
    staging_.RemoveRootWhenEmpty();
    // Suppose 3 assets were held and the answer is 2: if 2 are placed and 1 fails, kept is 0. An
    // answer of 1 gives replaced 0, failed 0 and kept 3.
    const int kept = static_cast<int>(waiting.assets.size()) - replaced - failed;
    record_.Line("install-answer " + std::to_string(client) +
                 " tid=" + std::to_string(transactionId) + " answer=" + std::to_string(answer) +
                 " replaced=" + std::to_string(replaced) + " kept=" + std::to_string(kept) +
                 " failed=" + std::to_string(failed));
}
