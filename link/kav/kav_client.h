// KAVClient: the tool's client of the asset-database daemon, a module of process-wide state
// and free operations. One TCP link to the daemon carries every request through Transact:
// the request goes out as one frame under the connection lock, the requester sleeps on its
// transaction, and a reader thread takes the daemon's frames off the link. For a reply it
// wakes the requester, which then reads the reply body itself while the reader waits on
// the hand-off event; notifications are read by the reader, results-log notes at once and
// the other kinds queued for the main thread (PumpMainThread). During the tool's start-up
// the requester itself does the reader's work until its reply comes (deferReader), so a
// command that never uses the link starts no thread for it. Lengths from the daemon are
// bounded (kMaxFrameLength); anything malformed drops the link and fails what is pending.
//
//     BufferStream request, reply;
//     request.Stream().WriteInt32(7); request.Stream().Rewind();
//     if (KAVClient::Transact(21, request.Stream(), reply.Stream())) { reply.Stream().Rewind(); ...
//     }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/string.h"
#include "foundation/kuid/kuid.h"
#include "link/kav/kav_client_environment.h"
#include "link/kav/kav_client_start_options.h"
#include "link/kav/kav_requests_asset.h"
#include "link/kav/kav_requests_settings.h"

class KAVClientTransaction;
class KAVIncomingMessage;
class KAVQuestionHandler;
class ResultsLog;
class TBuffer;
class TStream;

// Runs one command-host job: reads the job, writes the answer for request 141; false when
// the job gets no answer.
using KAVCommandHostCallback = bool (*)(TBuffer& job, TBuffer& reply);

// The request wrappers of the base classes are called as KAVClient::GetAssetInfo(...).
class KAVClient : public KAVAssetRequests, public KAVSettingsRequests {
  public:
    // True when already started or when one of the 11 connection attempts succeeds (the
    // daemon launched once before the second; attempts that meet a daemon still starting
    // are not counted, KAVStartSchedule); false afterwards, options back to defaults.
    static bool Start(const KAVClientStartOptions& options);
    // Why the last Start failed (KAVUnreachableDatabase: a daemon out of this client's reach
    // holds the database, or the daemon launched did not start); empty when it succeeded or
    // no reason was found.
    static std::string StartRefusal();
    // Says goodbye, drops the link, forgets the options and the queued notifications and
    // waits for the question threads. Nothing when not started.
    static void Shutdown();
    // One connection attempt with handshake; true at once when a transport exists.
    static bool Connect();
    // Drops the link; a graceful drop says goodbye first. Nothing on the reader thread.
    static void Disconnect(bool abrupt);

    // Sends the request's bytes from its position to its end as request requestId and
    // appends the reply's bytes to reply. Blocks without time-out until the reply or the
    // loss of the link. handler answers the daemon's questions about this request; log
    // receives its results-log notes (and stays registered after the reply with keepLog).
    static bool Transact(int32_t requestId, TStream& request, TStream& reply,
                         KAVQuestionHandler* handler = nullptr, ResultsLog* log = nullptr,
                         bool keepLog = false);
    // As Transact, but only on the link numbered linkSerial: false, nothing sent, once that
    // link has ended; never connects. The command host's replies and keep-alives go out so,
    // as a new link would not be registered as a host.
    static bool TransactOnLink(uint64_t linkSerial, int32_t requestId, TStream& request,
                               TStream& reply);
    // The number of the present link, 0 without one; each link made gets a new number.
    static uint64_t LinkSerial();
    // How many requests made since the process began got no answer, the link to the daemon
    // lost on the way or not made again; a command compares it before and after.
    static uint64_t LostRequests();
    // Of those, how many went out whole before the link was lost: the daemon may have
    // carried them out. A lost request not counted here never reached the daemon whole.
    static uint64_t UnansweredRequests();

    // Exact transfers over the link's transport; the raw forms drop the link on failure
    // (the receive only when asked to).
    static bool SendExact(const void* bytes, size_t n);
    static bool ReceiveExact(void* buffer, size_t n);
    static bool SendRaw(const void* bytes, size_t n);
    static bool ReceiveRaw(void* buffer, size_t n, bool dropOnFailure);

    // Asks the daemon on the link to end (request 270), noting its process first, and waits,
    // closeWaitMs in all for its answer and for its end, until it has closed the link and
    // let go of the database, its store closed. Empty only when that daemon has ended, its
    // log is folded into the store (a daemon killed before folding it has a daemon launched
    // to fold it, as the next start would, and closed the same way) and no daemon holds the
    // database or is taking it; otherwise the sentence that names the process and what to
    // do: one that did not answer (KAVCloseUnanswered), one still ending (KAVStillEnding),
    // a daemon another command started (KAVHeldByAnotherCommand), another command still
    // running (KAVCommandStillRunning), a log left unfolded (KAVLogNotFolded). A client not
    // started has no daemon to ask: empty.
    static std::string CloseDaemon();
    // Runs the queued main-thread jobs (the notifications among them) and advances the job
    // clock; the command host's loop and long downloads call it.
    static void PumpMainThread();

    static bool IsStarted();
    static bool IsConnected();
    // The two words of the daemon's handshake answer.
    static std::array<int32_t, 2> GetHandshakeWords();
    // The command host installs its job handler while it runs; null removes it.
    // The host's replies go out on the link it registered on (linkSerial), never another;
    // linkSerial 0 lets them go out on any link.
    static void SetCommandHostCallback(KAVCommandHostCallback callback, uint64_t linkSerial = 0);

    static void SetEnvironment(const KAVClientEnvironment& environment);
    static void ResetEnvironment();

    // Ends start-up's reading of its own replies (KAVClientStartOptions::deferReader): from
    // here on the link's reader thread starts when the link is next used or watched (a
    // request, a pump, the command host, a look at the link's state).
    static void StartReaderOnNeed();

  private:
    // Drop of the link as the reader's exit does it: closed, not connected, hand-off set,
    // every request on the link failed.
    static void FailAllPending();
    static bool ReceiveInt32(int32_t& value, bool dropOnFailure);
    static bool TransactVia(uint64_t onlyLink, int32_t requestId, TStream& request, TStream& reply,
                            KAVQuestionHandler* handler, ResultsLog* log, bool keepLog,
                            int64_t waitMs, bool* timedOut);
    // Start's connection attempts (KAVStartSchedule), the daemon launched once when none
    // serves; false with why none can serve in refusal (KAVUnreachableDatabase), launch
    // telling what was launched.
    static bool Reach(const KAVClientEnvironment& environment, KAVLaunch& launch,
                      std::string& refusal);
    // The close of the daemon on the present link, or of the one holding the database when
    // no link reaches it (kav_client_close.cpp); folding: this close is of a daemon started
    // to fold the log the daemon closed before it (endedId) left.
    static std::string CloseOnce(const KAVClientEnvironment& environment, bool folding,
                                 int32_t endedId);
    // Launches a daemon to fold the log the daemon endedId left, then closes it.
    static std::string FoldLeftLog(const KAVClientEnvironment& environment, int32_t endedId);
    static bool WaitBeforeAttempt(int attempt);
    static bool SendRequestFrame(const uint8_t* frame, size_t n);
    static bool ReadReply(KAVClientTransaction& transaction, TStream& reply);

    static uint32_t ReaderThreadProc(void* argument);
    // True while start-up's requests read their own replies.
    static bool ReadsOwnReplies();
    // Starts the reader of a live link that has none; the connection lock is held.
    static bool StartReader();
    // StartReader under the lock, unless replies are read by their requesters.
    static void EnsureReader();
    static bool ReadOneFrame();
    static bool ReadOwnReply(KAVClientTransaction& transaction, TStream& reply);
    static bool ReadReplyFrame();
    // The next n bytes of the link in bounded pieces, each appended to into (null: dropped)
    // as it arrives, so a declared length sizes no allocation. False when the link fails,
    // which drops it; a piece the stream does not take whole clears stored, and the rest is
    // still read, which keeps the link in step.
    static bool ReceiveBody(int32_t n, TStream* into, bool& stored);
    static bool ReadNoteFrame();
    static void QueueIncoming(std::unique_ptr<KAVIncomingMessage> message);
    static int32_t IncomingJob(intptr_t argument);
    static void HandleIncoming(TBuffer& payload, int32_t kind);
    static void HandleCommandJob(TBuffer& payload);
    static void HandleQuestion(TBuffer& payload);
    static void DrainIncoming();

    static void StartQuestionThread(const KUID& kuid, uint32_t transactionId,
                                    const Kiv::String& promptKey);
    static uint32_t QuestionThreadProc(void* argument);
    static void SendQuestionAnswer(uint32_t transactionId, int32_t answer);
    static void JoinQuestionThreads();
};
