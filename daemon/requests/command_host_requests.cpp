// The hosts, their unanswered jobs and the waiting relays share one lock. Notes to another
// client go out through the server, whose lock is taken before this one elsewhere (the idle
// check asks IsHost), so they are sent only after this lock was let go. A host answers its
// jobs in order, so each 141 answers the oldest job pending on that host.
#include "daemon/requests/command_host_requests.h"

#include <string>

#include "daemon/wire/request_log.h"
#include "foundation/results/results_log.h"
#include "foundation/streams/buffer_stream.h"

namespace {

// Request ids 140 and 141 are answered here alongside 38. A validation job's payload starts with
// job kind 0, then the asset's location and folder.
constexpr int32_t kRequestRegisterHost = 140;
constexpr int32_t kRequestHostAnswer = 141;
constexpr int32_t kJobValidate = 0;

// Copies from the buffer's start up to the write position Tell(), so the bytes are exactly those
// written to the stream.
WireBytes BytesOf(BufferStream& stream) {
    const uint8_t* data = stream.Buffer().GetData();
    return WireBytes(data, data + static_cast<size_t>(stream.Stream().Tell()));
}

// Job 0's payload from request 38's: the folder name, and the asset's folder (also given
// back in folderPath) as a PString.
std::optional<WireBytes> ValidationJob(const WireBytes& payload, std::string& folderPath) {
    // The payload is written into a stream and rewound so the read calls can parse it. A payload
    // too short for both fields sets the stream error and yields no job.
    BufferStream in;
    in.Stream().WriteBytes(payload.data(), payload.size());
    in.Stream().Rewind();
    Kiv::PString location;
    Kiv::String folder;
    in.Stream().ReadPString(location);
    in.Stream().ReadString(folder);
    if (in.Stream().GetError() != 0) return std::nullopt;
    folderPath = std::string(folder.View());
    BufferStream job;
    job.Stream().WriteInt32(kJobValidate);
    job.Stream().WritePString(location);
    // The folder arrives as a String but goes to the host as a PString.
    job.Stream().WritePString(folder.ToPString());
    return BytesOf(job);
}

// The host's answer to a validation (a results log, then one byte) as 38's log note and
// reply; false when it does not read so.
bool AnswerFromHost(const WireBytes& answer, uint32_t transactionId, DaemonResponse& response) {
    // An empty answer has no trailing byte to reply with.
    if (answer.empty()) return false;
    BufferStream in;
    in.Stream().WriteBytes(answer.data(), answer.size());
    in.Stream().Rewind();
    ResultsLog log;
    log.Read(in.Stream());
    // The log must end exactly one byte before the answer's end. In a 30-byte answer it must take
    // 29 bytes, and the last byte becomes 38's one-byte reply.
    const size_t logSize = answer.size() - 1;
    if (in.Stream().GetError() != 0 || static_cast<size_t>(in.Stream().Tell()) != logSize) {
        return false;
    }
    // The log is forwarded as a results-log note, prefixed with the transaction id, only when it
    // holds entries.
    if (log.EntryCount() != 0) {
        WireBytes note;
        WireWriter(note).UInt32(transactionId).Bytes(answer.data(), logSize);
        response.notes.push_back({kNoteResultsLog, std::move(note), {}});
    }
    response.reply = {answer.back()};
    return true;
}

} // namespace

// Each setter stores its callback under lock_, and readers copy it under the same lock before
// calling it with the lock released.
void CommandHostRequests::SetNoteSender(NoteSender sender) {
    std::lock_guard<std::mutex> hold(lock_);
    sender_ = std::move(sender);
}

void CommandHostRequests::SetLauncher(Launcher launcher) {
    std::lock_guard<std::mutex> hold(lock_);
    launcher_ = std::move(launcher);
}

void CommandHostRequests::SetHostsChanged(std::function<void()> changed) {
    std::lock_guard<std::mutex> hold(lock_);
    hostsChanged_ = std::move(changed);
}

void CommandHostRequests::SetValidated(Validated validated) {
    std::lock_guard<std::mutex> hold(lock_);
    validated_ = std::move(validated);
}

void CommandHostRequests::SetScriptedJobs(std::vector<WireBytes> jobs) {
    std::lock_guard<std::mutex> hold(lock_);
    scriptedJobs_ = std::move(jobs);
    nextScriptedJob_ = 0;
}

// Returning false leaves the request to another handler; request 38 is kept only when
// RelayValidation takes it.
bool CommandHostRequests::Answer(const DaemonRequest& request, DaemonResponse& response) {
    switch (request.id) {
    case kRequestRegisterHost:
        Register(request, response);
        return true;
    case kRequestHostAnswer:
        TakeAnswer(request, response);
        return true;
    case kRequestValidateAsset:
        return RelayValidation(request, response);
    default:
        return false;
    }
}

bool CommandHostRequests::IsHost(int client) {
    std::lock_guard<std::mutex> hold(lock_);
    return hosts_.count(client) != 0;
}

// Registering adds the client to the host set. A scripted job goes to it only when no scripted job
// is outstanding. Waiters and the hosts-changed callback are told only after the lock is released.
void CommandHostRequests::Register(const DaemonRequest& request, DaemonResponse& response) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        hosts_.insert(request.client);
        record_.Line("host " + std::to_string(request.client) + " registered");
        if (!scriptedJobOut_) {
            if (std::optional<DaemonNote> job = NextScriptedJobLocked(request.client)) {
                response.notes.push_back(std::move(*job));
            }
        }
    }
    changed_.notify_all();
    NotifyHostsChanged();
}

// An answer with no pending job is ignored. Because answers come in order, the front entry is the
// job being answered: a relay gets the payload for its waiting thread, while a scripted job lets
// the next one go to the same host.
void CommandHostRequests::TakeAnswer(const DaemonRequest& request, DaemonResponse& response) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::deque<Pending>& pending = pending_[request.client];
        if (pending.empty()) return;
        const Pending job = pending.front();
        pending.pop_front();
        if (job.relay) {
            job.relay->answer = request.payload;
        } else {
            scriptedJobOut_ = false;
            if (std::optional<DaemonNote> next = NextScriptedJobLocked(request.client)) {
                response.notes.push_back(std::move(*next));
            }
        }
    }
    changed_.notify_all();
}

// Must be called with lock_ held. The empty Pending it queues marks a scripted job, so TakeAnswer
// and ClientEnded can tell it apart from a relay.
std::optional<DaemonNote> CommandHostRequests::NextScriptedJobLocked(int host) {
    if (nextScriptedJob_ >= scriptedJobs_.size()) return std::nullopt;
    DaemonNote note;
    note.kind = kNoteCommandJob;
    note.payload = scriptedJobs_[nextScriptedJob_++];
    pending_[host].push_back(Pending{});
    scriptedJobOut_ = true;
    return note;
}

// Called with hold locked. Only one caller launches at a time, and the lock is released during the
// launcher so the new host's registration can take it. It then waits up to kHostStartWait for any
// host, giving up when stopping.
std::optional<int> CommandHostRequests::FindOrStartHost(std::unique_lock<std::mutex>& hold) {
    if (hosts_.empty() && !launching_) {
        launching_ = true;
        const Launcher launcher = launcher_;
        hold.unlock();
        const bool started = launcher();
        hold.lock();
        launching_ = false;
        if (!started) return std::nullopt;
    }
    changed_.wait_for(hold, kHostStartWait, [this] { return !hosts_.empty() || stopping_; });
    if (hosts_.empty() || stopping_) return std::nullopt;
    return *hosts_.begin();
}

bool CommandHostRequests::RelayValidation(const DaemonRequest& request, DaemonResponse& response) {
    std::unique_lock<std::mutex> hold(lock_);
    // With no launcher and no host, this class does not take request 38 and returns false.
    if (!launcher_ && hosts_.empty()) return false;
    if (stopping_) {
        response.reply = {}; // no result byte: the asset was not validated
        return true;
    }
    const std::string who = "relay " + std::to_string(request.client);
    RequestLog log;
    std::string folder;
    const std::optional<WireBytes> job = ValidationJob(request.payload, folder);
    // A payload that cannot be read skips the host search.
    const std::optional<int> host = job ? FindOrStartHost(hold) : std::nullopt;
    if (!host) {
        record_.Line(who + (job ? " failed reason=no-host" : " failed reason=short"));
        hold.unlock();
        log.Error(KUID::Null(), job ? "No command host could be started to validate the asset."
                                    : "The validation request is incomplete.");
        log.MoveTo(response, request.transactionId);
        response.reply = {};
        return true;
    }
    auto relay = std::make_shared<Relay>();
    // The relay is queued before the job is sent, so an answer that arrives before the wait below
    // still finds it.
    pending_[*host].push_back(Pending{relay});
    const NoteSender sender = sender_;
    record_.Line(who + " host=" + std::to_string(*host));
    hold.unlock();
    // The note is sent with the lock released, because the server's lock must not be taken while
    // this one is held.
    const bool sent = sender && sender(*host, DaemonNote{kNoteCommandJob, *job, {}});
    hold.lock();
    if (!sent) relay->failed = true;
    // The wait ends on an answer, a failed send, the host ending (ClientEnded marks the relay
    // failed), a stop, or after kHostAnswerWait.
    changed_.wait_for(hold, kHostAnswerWait,
                      [&] { return relay->answer || relay->failed || stopping_; });
    const std::optional<WireBytes> answer = relay->answer;
    const Validated validated = validated_;
    hold.unlock();
    if (answer && AnswerFromHost(*answer, request.transactionId, response)) {
        // The validated callback gets the folder and whether the reply byte is nonzero. A
        // non-empty string it returns is added as an error entry.
        const std::string failure = validated ? validated(folder, answer->back() != 0) : "";
        if (!failure.empty()) {
            log.Error(KUID::Null(), failure);
            log.MoveTo(response, request.transactionId);
        }
        return true;
    }
    record_.Line(who + " failed reason=" + (answer ? "bad-answer" : "no-answer"));
    log.Error(KUID::Null(), "The command host did not answer the validation.");
    log.MoveTo(response, request.transactionId);
    response.reply = {};
    return true;
}

// Clients that are neither hosts nor owed answers are ignored. Relays waiting on the ended client
// are marked failed so their waits end. A lost scripted job clears scriptedJobOut_, so the next
// registration may receive the next job.
void CommandHostRequests::ClientEnded(int client) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (hosts_.erase(client) == 0 && pending_.count(client) == 0) return;
        for (const Pending& job : pending_[client]) {
            if (job.relay) {
                job.relay->failed = true;
            } else {
                scriptedJobOut_ = false;
            }
        }
        pending_.erase(client);
    }
    changed_.notify_all();
    NotifyHostsChanged();
}

// Sets stopping_ and wakes every wait, which then returns without a host or an answer.
void CommandHostRequests::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
}

// The callback is copied under the lock and called after release, keeping the lock order with the
// server.
void CommandHostRequests::NotifyHostsChanged() {
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> hold(lock_);
        changed = hostsChanged_;
    }
    if (changed) changed();
}
