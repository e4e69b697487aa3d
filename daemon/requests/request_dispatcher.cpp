// Hooks run outside the dispatcher's lock, so a hook may set hooks or send notes itself.
#include "daemon/requests/request_dispatcher.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "daemon/folders/start_log.h"
#include "daemon/requests/asset_archive_entry.h"
#include "daemon/wire/request_log.h"
#include "daemon/wire/wire_bytes.h"

// The daemon's own answers. Columns: request id, handler. The keep-alive (0) carries
// nothing: it gets its empty reply.
const RequestDispatcher::BuiltIn RequestDispatcher::kBuiltIns[] = {
    {kRequestKeepAlive, &RequestDispatcher::AnswerEmpty},
    {kRequestQuestionAnswer, &RequestDispatcher::AnswerQuestionAnswer},
    {kRequestCloseDaemon, &RequestDispatcher::AnswerCloseDaemon},
};

// Replaces any hook already set for the id. An empty std::function erases the entry rather than
// being stored, so FindHook then returns an empty hook and Dispatch goes on to the built-ins.
void RequestDispatcher::SetHook(int32_t id, DaemonHook hook) {
    std::lock_guard<std::mutex> hold(lock_);
    if (hook) {
        hooks_[id] = std::move(hook);
    } else {
        hooks_.erase(id);
    }
}

// The installer and the request handler are built outside the lock, and both are swapped in under
// it. A Dispatch that already copied the old pointers keeps using them until it returns. A null
// table clears both, so asset requests end on the "unknown" line.
void RequestDispatcher::SetAssetTable(std::shared_ptr<AssetTable> table) {
    KeepValidations(table);
    // The installer must be made before the next line moves table into AssetRequests; swapping the
    // two lines would give AssetInstaller a moved-from, null pointer.
    auto installer = table ? std::make_shared<AssetInstaller>(table, record_) : nullptr;
    auto assets = table ? std::make_shared<AssetRequests>(std::move(table), record_) : nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    assets_ = std::move(assets);
    installer_ = std::move(installer);
}

// A validation a command host answered sets or clears the faulty flag of the asset whose
// folder it was.
void RequestDispatcher::KeepValidations(const std::shared_ptr<AssetTable>& table) {
    if (!table) {
        hosts_.SetValidated(nullptr);
        return;
    }
    // Only a weak pointer is captured, so the hosts' callback does not keep a replaced table
    // alive. Once the table is gone, the callback answers an empty string.
    std::weak_ptr<AssetTable> kept = table;
    hosts_.SetValidated([kept](const std::string& folder, bool clean) -> std::string {
        const std::shared_ptr<AssetTable> assets = kept.lock();
        std::string why;
        // why is returned only when RecordValidation's result IsNull(); any other result, or a
        // table that no longer exists, yields the empty string.
        if (assets && assets->RecordValidation(folder, clean, &why).IsNull()) return why;
        return {};
    });
}

void RequestDispatcher::Recover() {
    std::shared_ptr<AssetRequests> assets = Assets();
    std::shared_ptr<AssetInstaller> installer = Installer();
    // Both pointers are set together by SetAssetTable, so without a table nothing is recovered.
    if (!assets || !installer) return;
    // Saved changes are finished before the staging leftovers are removed and the local, editing
    // and trash folders are recovered. Every change is gathered in this vector in that order.
    std::vector<std::string> changes = assets->Table().FinishSavedChanges();
    {
        // The removals and their lines are one step of the start (StartSteps).
        const std::lock_guard<std::mutex> step(StartSteps());
        // Each removed folder is reported at once, while the start-steps lock is held, and is also
        // kept for the "recover" lines written at the end.
        for (const std::filesystem::path& folder : installer->RemoveStagingLeftovers()) {
            changes.push_back(folder.string() + " left by an ended daemon, removed");
            ReportStart(assets->Table().UserData(), {changes.back()});
        }
    }
    for (std::string& change : assets->Table().RecoverLocalFolders())
        changes.push_back(std::move(change));
    for (std::string& change : assets->Table().RecoverEditingFolders())
        changes.push_back(std::move(change));
    for (std::string& change : assets->Table().RecoverTrashFolders())
        changes.push_back(std::move(change));
    for (std::string& change : assets->Table().NoteUnmendedRecords())
        changes.push_back(std::move(change));
    // Lines are written only after every step. For example, two finished changes and one removed
    // folder give three "recover ..." lines in that order.
    for (const std::string& change : changes)
        record_.Line("recover " + change);
}

void RequestDispatcher::Dispatch(const DaemonRequest& request, DaemonResponse& response) {
    // Late repair notes are added to every response first, whatever its id. After that the first
    // handler that answers wins: hook, built-in table, repair start, repairs, command hosts,
    // installer, archived entry, asset requests.
    repairs_.AddLateNotes(request, response);
    // The hook is copied out under the lock and called outside it, so a hook may call SetHook
    // itself.
    if (DaemonHook hook = FindHook(request.id)) {
        hook(request, response);
        // A hook that leaves passOn false ends dispatch. With passOn set, the later handlers get
        // the response the hook has already filled.
        if (!response.passOn) return;
    }
    // Built-ins return right after their handler, so an id in kBuiltIns never reaches the repair,
    // host or asset handlers.
    if (const BuiltIn* builtIn = FindBuiltIn(request.id)) {
        (this->*builtIn->handler)(request, response);
        return;
    }
    // The start-repair request runs the table's repair, writing its log into the response, and is
    // then still offered to repairs_.Answer.
    if (request.id == kRequestStartRepair) RepairTable(request, response);
    if (repairs_.Answer(request, response)) return;
    if (hosts_.Answer(request, response)) return;
    if (std::shared_ptr<AssetInstaller> installer = Installer()) {
        if (installer->Answer(request, response)) return;
    }
    if (std::shared_ptr<AssetRequests> assets = Assets()) {
        if (AnswerArchivedAsset(*assets, request, response)) return;
        if (assets->Answer(request, response)) return;
    }
    record_.Line("unknown " + std::to_string(request.client) + " id=" + std::to_string(request.id) +
                 " tid=" + std::to_string(request.transactionId));
}

// A repair mends the records whose folders are missing, its entries going to the repair's
// log, then empties what the trash holds beyond the last earlier copy of each asset, unless
// a copy the repair could not take back is still needed there.
void RequestDispatcher::RepairTable(const DaemonRequest& request, DaemonResponse& response) {
    // Without an asset table there is nothing to repair, and the response is left as it is.
    std::shared_ptr<AssetRequests> assets = Assets();
    if (!assets) return;
    RequestLog log;
    bool failed = false;
    // Every repair is both recorded and logged, failed ones as errors. A single failure is enough
    // to skip the trash trim.
    for (const AssetTable::Repair& repair : assets->Table().RepairFolders()) {
        record_.Line("repair " + repair.text);
        log.Add(repair.failed ? ResultsLogKind::Error : ResultsLogKind::Warning, repair.kuid,
                repair.text);
        failed = failed || repair.failed;
    }
    if (!failed) {
        // The repair has just tried the steps owed, and told each that still fails.
        const TrashTrim trim = assets->Table().TidyTrash(true);
        if (trim.removed > 0)
            record_.Line("trash " + std::to_string(trim.removed) + " older copies deleted");
        // Trim failures go to the log as warnings with a null KUID, since each belongs to no
        // single asset.
        for (const std::string& failure : trim.failures) {
            record_.Line("trash " + failure);
            log.Add(ResultsLogKind::Warning, KUID::Null(), failure);
        }
    }
    log.MoveTo(response, request.transactionId);
}

// A second call for the same client and transaction replaces the value expected by the first.
void RequestDispatcher::ExpectAnswer(int client, uint32_t transactionId, int32_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    expectedAnswers_[{client, transactionId}] = answer;
}

// Linear search over the three entries; the first matching id wins.
const RequestDispatcher::BuiltIn* RequestDispatcher::FindBuiltIn(int32_t id) {
    for (const BuiltIn& builtIn : kBuiltIns) {
        if (builtIn.id == id) return &builtIn;
    }
    return nullptr;
}

void RequestDispatcher::AnswerEmpty(const DaemonRequest&, DaemonResponse&) {}

// The transaction id and the answer are read as two Int32 values. A payload too short for both
// only records "answer <client> short", and the installer hears nothing.
void RequestDispatcher::AnswerQuestionAnswer(const DaemonRequest& request, DaemonResponse&) {
    WireReader reader(request.payload);
    const auto transactionId = static_cast<uint32_t>(reader.Int32());
    const int32_t answer = reader.Int32();
    std::string line = "answer " + std::to_string(request.client);
    if (reader.Failed()) {
        record_.Line(line + " short");
        return;
    }
    line += " tid=" + std::to_string(transactionId) + " value=" + std::to_string(answer);
    // The expectation is removed whether it matches or not, so a repeated answer to the same
    // transaction logs expected=none.
    const std::optional<int32_t> expected = TakeExpectedAnswer(request.client, transactionId);
    if (!expected) {
        record_.Line(line + " expected=none match=no");
    } else {
        record_.Line(line + " expected=" + std::to_string(*expected) +
                     (*expected == answer ? " match=yes" : " match=no"));
    }
    // The installer receives the answer whatever the match result was.
    if (std::shared_ptr<AssetInstaller> installer = Installer()) {
        installer->TakeAnswer(request.client, transactionId, answer);
    }
}

// Installs are stopped before endDaemon is set; the connection queues this reply before it tells
// its host to end.
void RequestDispatcher::AnswerCloseDaemon(const DaemonRequest&, DaemonResponse& response) {
    StopInstalls();
    response.endDaemon = true;
}

void RequestDispatcher::StopInstalls() {
    if (std::shared_ptr<AssetInstaller> installer = Installer()) installer->Stop();
}

// A copy is returned so the hook can run after the lock is released.
DaemonHook RequestDispatcher::FindHook(int32_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = hooks_.find(id);
    return found == hooks_.end() ? DaemonHook() : found->second;
}

// The shared_ptr copy keeps the object alive for the caller even if SetAssetTable replaces it
// meanwhile.
std::shared_ptr<AssetRequests> RequestDispatcher::Assets() {
    std::lock_guard<std::mutex> hold(lock_);
    return assets_;
}

std::shared_ptr<AssetInstaller> RequestDispatcher::Installer() {
    std::lock_guard<std::mutex> hold(lock_);
    return installer_;
}

std::optional<int32_t> RequestDispatcher::TakeExpectedAnswer(int client, uint32_t transactionId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = expectedAnswers_.find({client, transactionId});
    if (found == expectedAnswers_.end()) return std::nullopt;
    const int32_t answer = found->second;
    expectedAnswers_.erase(found);
    return answer;
}
