// Start, shut-down and the link itself: connecting with the handshake, dropping the link
// and the exact transfers (closing the daemon is kav_client_close.cpp). A drop from a
// requesting thread ends the reader by shutting the socket down and setting the hand-off
// event (it may be waiting there instead of reading), then joins it; the reader's exit
// fails the pending requests.
#include "link/kav/kav_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "link/kav/kav_client_state.h"
#include "link/kav/kav_client_transaction.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/kav/kav_handshake.h"
#include "link/kav/kav_link_format.h"
#include "link/kav/kav_unreachable_database.h"
#include "link/kav/kav_upward_seams.h"
#include "link/net/exact_transfer.h"

namespace {

// The daemon is reached only on the loopback address; which port it listens on comes from the
// environment's lookup for the database.
constexpr const char* kDaemonHost = "127.0.0.1";
// Connect refuses ports above this, and ports of zero or below, before it makes a transport, since
// the cast to uint16_t would wrap them (65536 would become 0).
constexpr int32_t kHighestPort = 65535;

// Requests and replies are small and answered at once: waiting to fill a segment would
// only add delay.
void DisableNagle(const TCPTransport& transport) {
    const int on = 1;
    setsockopt(transport.GetSocket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Defaults are put back under the options lock, so a reader of the options (handshake flag,
// deferReader) sees either the old set or the defaults whole.
void ResetOptions(KAVClientState& state) {
    Kiv::SingleLock hold(state.optionsLock);
    state.options = KAVClientStartOptions();
}

// Whether the database's holder is still starting, asked by the start schedule; once the
// start has waited for it past the notice time, says so, once.
KAVStartSchedule::Starting WatchStartingDaemon(const KAVClientEnvironment& environment) {
    // told is captured by value in a mutable lambda, so across the schedule's repeated calls in
    // one Start the notice is given at most once.
    return [&environment, told = false](int64_t waitedMs) mutable {
        const Kiv::File::Path databasePath = environment.databasePath();
        const int32_t processId =
            environment.startingDaemon ? environment.startingDaemon(databasePath) : 0;
        // Without the startingDaemon look, or with no process starting, this answers false and the
        // attempt is treated as an ordinary one.
        if (processId <= 0) return false;
        if (!told && waitedMs >= KAVStartSchedule::StartingNoticeMs() && environment.notice) {
            environment.notice(KAVWaitingForDaemon(databasePath, processId));
            told = true;
        }
        return true;
    };
}

} // namespace

bool KAVClient::Start(const KAVClientStartOptions& options) {
    KAVClientState& state = ClientState();
    // A second Start while started returns true and leaves the first start's options in place.
    if (state.started.load()) return true;
    {
        Kiv::SingleLock hold(state.optionsLock);
        // Options are stored before Reach, because Connect reads handshakeFlag and ReadsOwnReplies
        // reads deferReader from this state.
        state.options = options;
    }
    KAVLaunch launch;
    std::string refusal;
    const bool connected = Reach(CurrentEnvironment(), launch, refusal);
    {
        Kiv::SingleLock hold(state.optionsLock);
        // A success clears the refusal, so StartRefusal never reports the reason from an earlier
        // failed start.
        state.startRefusal = connected ? std::string() : refusal;
    }
    if (!connected) {
        ResetOptions(state);
        return false;
    }
    state.started.store(true);
    if (KAVSpecRegistrySeam* specs = KAVUpwardSeams::SpecRegistry()) {
        specs->Create();
        // The flag lets Shutdown destroy only a registry this start created.
        state.specRegistryMade = true;
    }
    state.clientStarted.Set();
    return true;
}

bool KAVClient::Reach(const KAVClientEnvironment& environment, KAVLaunch& launch,
                      std::string& refusal) {
    KAVClientState& state = ClientState();
    // Answers true once the environment names why no daemon can serve; the port a failed Connect
    // left unanswered goes into launch for that judgement.
    const auto unreachable = [&environment, &launch, &refusal, &state] {
        launch.unansweredPort = state.unansweredPort.load();
        if (environment.unreachable) {
            refusal = environment.unreachable(environment.databasePath(), launch);
        }
        return !refusal.empty();
    };
    const auto launchDaemon = [&environment, &launch] {
        launch.failureBefore = KAVStartFailureStamp(environment.databasePath());
        // errno is cleared first, so a process id of 0 is paired with the launch's own error, not
        // a stale one; a non-zero id records 0.
        errno = 0;
        launch.processId = environment.launchDaemon();
        launch.launchError = launch.processId == 0 ? errno : 0;
        launch.made = true;
    };
    const bool connected =
        KAVStartSchedule::Run([] { return Connect(); }, launchDaemon, environment.sleep,
                              [&state] { return state.answerWaitedOut.load(); }, unreachable,
                              WatchStartingDaemon(environment));
    // When the attempts ran out with no reason named, the judgement is asked once more with
    // attemptsSpent set, so refusal can still be filled.
    if (!connected && refusal.empty()) {
        launch.attemptsSpent = true;
        unreachable();
    }
    return connected;
}

void KAVClient::Shutdown() {
    KAVClientState& state = ClientState();
    // The exchange lets only one caller run the shutdown; a client not started returns at once.
    if (!state.started.exchange(false)) return;
    Disconnect(false);
    ResetOptions(state);
    // The link is dropped first, so the reader is gone before the queued notifications are
    // drained.
    DrainIncoming();
    JoinQuestionThreads();
    if (state.specRegistryMade) {
        if (KAVSpecRegistrySeam* specs = KAVUpwardSeams::SpecRegistry()) specs->Destroy();
        state.specRegistryMade = false;
    }
}

std::string KAVClient::StartRefusal() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.optionsLock);
    return state.startRefusal;
}

bool KAVClient::Connect() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.connectionLock);
    // An existing transport counts as connected, with no new handshake.
    if (state.transport) return true;
    const KAVClientEnvironment environment = CurrentEnvironment();
    const Kiv::File::Path databasePath = environment.databasePath();
    // Both are cleared on each attempt, so they describe only this attempt's failure.
    state.unansweredPort.store(0);
    state.answerWaitedOut.store(false);
    const int32_t port = environment.lookUpPort(databasePath);
    if (port <= 0 || port > kHighestPort) return false;

    state.transport = std::make_unique<TCPTransport>(kDaemonHost, static_cast<uint16_t>(port));
    DisableNagle(*state.transport);
    bool flag = true;
    {
        Kiv::SingleLock options(state.optionsLock);
        // The flag is copied under the options lock, so the handshake runs without holding it.
        flag = state.options.handshakeFlag;
    }
    std::array<int32_t, 2> words{};
    const KAVHandshake::Outcome outcome = KAVHandshake::Exchange(
        state.transport.get(), flag, databasePath.View(), words, KAVStartSchedule::AnswerWaitMs());
    if (outcome != KAVHandshake::Outcome::kAnswered) {
        // The unanswered port, and whether the daemon stayed silent past AnswerWaitMs, are left
        // for Reach's unreachable judgement and the schedule's waited-out check.
        state.unansweredPort.store(port);
        state.answerWaitedOut.store(outcome == KAVHandshake::Outcome::kSilent);
        // The drop is abrupt: a link whose handshake failed gets no goodbye.
        Disconnect(true);
        return false;
    }
    {
        Kiv::SingleLock handshake(state.handshakeLock);
        state.handshakeWords = words;
    }
    state.linkPort = port;
    // Each link gets a new serial; TransactOnLink compares against it, so a new link never carries
    // what was meant for an ended one.
    ++state.linkSerial;
    state.connected.store(true);
    state.handOff.Set();
    // With deferReader the requesters read their own replies and no thread starts; otherwise a
    // reader that fails to start fails this attempt.
    return ReadsOwnReplies() || StartReader();
}

bool KAVClient::StartReader() {
    KAVClientState& state = ClientState();
    // Nothing to do counts as success: a reader is already running, or there is no live link.
    if (state.reader || !state.transport || !state.connected.load()) return true;
    state.reader = std::make_unique<Kiv::Thread>(ReaderThreadProc, nullptr, true);
    if (!state.reader->StartedOk()) {
        // A link without a reader would never see its replies, so it is dropped abruptly.
        Disconnect(true);
        return false;
    }
    // The thread is resumed only after StartedOk confirms it exists.
    state.reader->Resume();
    return true;
}

bool KAVClient::ReadsOwnReplies() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.optionsLock);
    return state.options.deferReader;
}

void KAVClient::EnsureReader() {
    // The reader never starts a reader, and during deferReader nothing starts one.
    if (IsReaderThread() || ReadsOwnReplies()) return;
    KAVClientState& state = ClientState();
    // The connection lock keeps two callers from both seeing no reader and starting two.
    Kiv::SingleLock hold(state.connectionLock);
    StartReader();
}

void KAVClient::StartReaderOnNeed() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.optionsLock);
    // Only the flag changes here; the thread starts at the next EnsureReader (a request,
    // IsConnected, SetCommandHostCallback).
    state.options.deferReader = false;
}

void KAVClient::Disconnect(bool abrupt) {
    // The reader cannot terminate and join itself; its own exit fails the pending requests.
    if (IsReaderThread()) return;
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.connectionLock);
    if (state.transport) {
        if (!abrupt) {
            uint8_t goodbye[4];
            // Goodbye is the kGoodbye code as four little-endian bytes; the result of the send is
            // not checked, since the transport is closed right after.
            StoreLittleEndian(static_cast<uint32_t>(KAVLink::kGoodbye), goodbye, 4);
            NetSendExact(state.transport.get(), goodbye, sizeof goodbye);
        }
        // The transport is closed before the reader is terminated.
        state.transport->Close();
    }
    if (state.reader) {
        // Set first, because the reader may be waiting on the hand-off event rather than reading.
        state.handOff.Set();
        state.reader->Terminate();
        state.reader.reset();
    }
    state.transport.reset();
    // What the reader's exit did already; repeated for a reader that never ran.
    FailAllPending();
}

void KAVClient::FailAllPending() {
    KAVClientState& state = ClientState();
    // connected is cleared before the hand-off is set, so a thread the event wakes already sees
    // the link gone.
    state.connected.store(false);
    state.handOff.Set();
    KAVClientTransaction::FailAll();
}

bool KAVClient::SendExact(const void* bytes, size_t n) {
    return NetSendExact(ClientState().transport.get(), bytes, n);
}

bool KAVClient::ReceiveExact(void* buffer, size_t n) {
    return NetReceiveExact(ClientState().transport.get(), buffer, n);
}

bool KAVClient::SendRaw(const void* bytes, size_t n) {
    // A partial send leaves the frame stream out of step, so the link is dropped abruptly.
    if (SendExact(bytes, n)) return true;
    Disconnect(true);
    return false;
}

bool KAVClient::ReceiveRaw(void* buffer, size_t n, bool dropOnFailure) {
    if (ReceiveExact(buffer, n)) return true;
    // The caller decides whether a failed receive drops the link.
    if (dropOnFailure) Disconnect(true);
    return false;
}

bool KAVClient::ReceiveInt32(int32_t& value, bool dropOnFailure) {
    uint8_t word[4];
    if (!ReceiveRaw(word, sizeof word, dropOnFailure)) return false;
    value = KAVLink::LoadInt32(word);
    return true;
}

bool KAVClient::IsStarted() {
    return ClientState().started.load();
}

bool KAVClient::IsConnected() {
    EnsureReader(); // only a reader notices the daemon closing an idle link
    return ClientState().connected.load();
}

std::array<int32_t, 2> KAVClient::GetHandshakeWords() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.handshakeLock);
    return state.handshakeWords;
}

void KAVClient::SetCommandHostCallback(KAVCommandHostCallback callback, uint64_t linkSerial) {
    ClientState().commandHostLink.store(linkSerial);
    ClientState().commandHostCallback.store(callback);
    if (callback != nullptr) EnsureReader(); // jobs come unasked
}

void KAVClient::SetEnvironment(const KAVClientEnvironment& environment) {
    KAVClientState& state = ClientState();
    // The whole environment is replaced under its lock; Start and Connect take theirs through
    // CurrentEnvironment.
    Kiv::SingleLock hold(state.environmentLock);
    state.environment = environment;
}

void KAVClient::ResetEnvironment() {
    SetEnvironment(KAVClientEnvironment::Defaults());
}
