// KAVClient::CloseDaemon, `closekavdaemon`'s work. The daemon the close request goes to is
// noted before the request goes out: the process behind the link (KAVLinkDaemon), or, with
// no link, the one holding the database, which is then one another close is ending. One
// clock bounds the wait for its answer (real time, as the reader hands the reply over) and
// the polls for its end (closePollMs each): past it, that process is named. Its end is the
// link closed and its lock on the database gone. Only then is the rest looked at, and any of
// it keeps the close from saying OK: a daemon holding the database again, or a process of
// the daemon program taking it (both launched by another command meanwhile: named as that,
// never as ending, and never closed here, since that command is using it); and the store's
// log left unfolded, as a daemon killed while it ended leaves it, which a daemon launched
// here folds, as the next start would, closed the same way. A command of the installation
// still running is waited for too, within the bound: in its start-up it launches a daemon.
#include <algorithm>
#include <chrono>

#include "foundation/streams/buffer_stream.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_client_state.h"
#include "link/kav/kav_close_looks.h"
#include "link/kav/kav_link_format.h"
#include "link/kav/kav_unreachable_database.h"

namespace {

// The close's one bound, spent by the wait for the answer and by the polls.
class CloseClock {
  public:
    explicit CloseClock(const KAVClientEnvironment& environment) : environment_(environment) {}
    int64_t Left() const { return std::max<int64_t>(environment_.closeWaitMs - waited_, 0); }
    bool Spent() const { return waited_ >= environment_.closeWaitMs; }
    void Add(int64_t ms) { waited_ += std::max<int64_t>(ms, 0); }
    void Pause() {
        environment_.sleep(environment_.closePollMs);
        waited_ += std::max<int64_t>(environment_.closePollMs, 1); // a poll of 0 still ends
    }

  private:
    const KAVClientEnvironment& environment_;
    int64_t waited_ = 0;
};

// The environment's looks, each "none" when the environment has none.
struct CloseLooks {
    const KAVClientEnvironment& environment;
    Kiv::File::Path database;

    int32_t Holder() const {
        return environment.databaseHolder ? environment.databaseHolder(database) : 0;
    }
    int32_t LinkDaemon(int32_t port) const {
        return environment.linkDaemon ? environment.linkDaemon(database, port) : 0;
    }
    KAVTaker Taker(int32_t processId) const {
        return environment.otherTaker ? environment.otherTaker(database, processId) : KAVTaker();
    }
    int32_t Starting() const {
        return environment.startingDaemon ? environment.startingDaemon(database) : 0;
    }
    bool LogLeft() const { return environment.storeLogLeft && environment.storeLogLeft(database); }
};

int32_t LinkPort() {
    KAVClientState& state = ClientState();
    Kiv::SingleLock hold(state.connectionLock);
    return state.linkPort;
}

} // namespace

std::string KAVClient::CloseDaemon() {
    KAVClientState& state = ClientState();
    if (!state.started.load()) return {};
    {
        Kiv::SingleLock hold(state.optionsLock);
        state.options.relaunch = false;
    }
    // The wait for the answer is bounded only when the link's reader hands it over.
    StartReaderOnNeed();
    return CloseOnce(CurrentEnvironment(), false, 0);
}

std::string KAVClient::CloseOnce(const KAVClientEnvironment& environment, bool folding,
                                 int32_t endedId) {
    const CloseLooks looks{environment, environment.databasePath()};
    const Kiv::File::Path& database = looks.database;
    CloseClock clock(environment);

    uint64_t linkSerial = LinkSerial();
    if (linkSerial == 0) {
        // A link the daemon ended is dropped; a daemon that serves still is reached anew.
        Disconnect(true);
        Connect();
        linkSerial = LinkSerial();
    }
    int32_t daemon = 0;
    bool unanswered = false;
    if (linkSerial != 0) {
        daemon = looks.LinkDaemon(LinkPort());
        BufferStream request;
        BufferStream reply;
        const auto began = std::chrono::steady_clock::now();
        // A request lost on the way may have reached the daemon all the same: whether it ends
        // is told by the link and the database's lock alike.
        TransactVia(linkSerial, KAVLink::Request::kCloseDaemon, request.Stream(), reply.Stream(),
                    nullptr, nullptr, false, clock.Left(), &unanswered);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - began);
        clock.Add(unanswered ? std::max<int64_t>(took.count(), clock.Left()) : took.count());
    } else if (const int32_t starting = looks.Starting(); starting > 0) {
        // Reached by no link while it starts: launched by another command, for that command.
        return KAVHeldByAnotherCommand(database, 0, starting, true);
    } else {
        // Reached by no link: a daemon holding the database is ending, by another close.
        daemon = std::max(looks.Holder(), 0);
    }

    // The daemon closes its store, folding the log into it, after its links: once its lock
    // on the database is gone, the store's files may be copied or replaced.
    int32_t holder = 0;
    for (;;) {
        const bool open = linkSerial != 0 && LinkSerial() == linkSerial;
        holder = looks.Holder();
        const bool held = holder != 0 && (daemon == 0 || holder == daemon || holder < 0);
        if (!open && !held) break;
        if (clock.Spent()) {
            const int32_t named = daemon > 0 ? daemon : holder;
            return unanswered ? KAVCloseUnanswered(database, named)
                              : KAVStillEnding(database, named);
        }
        clock.Pause();
    }
    if (holder != 0) return KAVHeldByAnotherCommand(database, daemon, holder, true);
    // A daemon of the installation other than the one closed, launched by another command,
    // takes the database, or gives up on it, within moments; a command in its start-up
    // launches one, or ends.
    for (KAVTaker taker = looks.Taker(daemon); taker.processId != 0; taker = looks.Taker(daemon)) {
        holder = looks.Holder();
        if (holder != 0) return KAVHeldByAnotherCommand(database, daemon, holder, true);
        if (clock.Spent()) {
            return taker.command.empty()
                       ? KAVHeldByAnotherCommand(database, daemon, taker.processId, false)
                       : KAVCommandStillRunning(database, daemon, taker);
        }
        clock.Pause();
    }
    holder = looks.Holder();
    if (holder != 0) return KAVHeldByAnotherCommand(database, daemon, holder, true);
    if (!looks.LogLeft()) return {};
    if (folding) return KAVLogNotFolded(database, endedId, std::string());
    return FoldLeftLog(environment, daemon);
}

std::string KAVClient::FoldLeftLog(const KAVClientEnvironment& environment, int32_t endedId) {
    const Kiv::File::Path database = environment.databasePath();
    Disconnect(true); // the ended daemon's link
    KAVLaunch launch;
    std::string refusal;
    if (!Reach(environment, launch, refusal)) {
        return KAVLogNotFolded(database, endedId,
                               refusal.empty() ? "no daemon answered; run closekavdaemon again."
                                               : refusal);
    }
    // The daemon reached is the one launched, unless another command's took the database
    // first: that one serves its command and is not closed here.
    const int32_t reached =
        environment.linkDaemon ? environment.linkDaemon(database, LinkPort()) : 0;
    if (!launch.made || (reached > 0 && static_cast<uint32_t>(reached) != launch.processId)) {
        return KAVHeldByAnotherCommand(database, endedId, reached > 0 ? reached : -1, true);
    }
    return CloseOnce(environment, true, endedId);
}
