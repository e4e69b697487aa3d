// Starting the asset-database daemon and the client's start schedule. KAVClient::StartDaemon
// is KAVDaemonLauncher::Launch, and KAVClient::Start runs KAVStartSchedule with its
// Connect and StartDaemon: attempt 0 at once, the daemon launched once before attempt 1,
// and a wait before each of attempts 1 to 10, ending early once no daemon can serve (the
// database held by a daemon out of reach or not answering, the launched daemon gone). With
// the wait of 1 s, a daemon that cannot start is told within about a second. An attempt
// that met a daemon which took the link and stayed silent has waited already (the answer
// wait, also 1 s), so the next attempt follows without a wait of its own: a silent daemon
// costs the start no more than the ten waits. An attempt that met a daemon still starting
// (it holds the database and reads and repairs it before it publishes its port) is not
// counted: the start looks again after a short poll, for as long as the daemon starts, up
// to a limit of minutes, and a daemon that outlasts it ends the start. Every wait is read
// at each use, so tests set them short.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/file_path.h"

class KAVDaemonLauncher {
  public:
    // Starts the program at daemonPath with no parameters in its own folder, in a session
    // of its own, handles on /dev/null, inheriting no descriptors. The new process id, or
    // 0 when it did not start (failures are not reported further).
    static uint32_t Launch(const Kiv::File::Path& daemonPath);
    // The same for the installation's daemon (KAVUserData::GetDaemonPath); 0 without one.
    static uint32_t Launch();
};

class KAVStartSchedule {
  public:
    static constexpr int kAttempts = 11;
    static constexpr int64_t kDefaultWaitMs = 1000;
    static constexpr int64_t kDefaultAnswerWaitMs = 1000;
    static constexpr int64_t kDefaultStartingPollMs = 100;
    static constexpr int64_t kDefaultStartingNoticeMs = 3000;
    static constexpr int64_t kDefaultStartingLimitMs = 10 * 60 * 1000;

    using Attempt = std::function<bool()>;
    using LaunchDaemon = std::function<void()>;
    using Sleep = std::function<void(int64_t ms)>;

    // The wait before each attempt after the first.
    static int64_t WaitMs();
    static void SetWaitMs(int64_t ms);
    // How long an attempt waits for the daemon's answer to its handshake. A daemon answers
    // it at once from the connection's own thread, whatever its requests are doing.
    static int64_t AnswerWaitMs();
    static void SetAnswerWaitMs(int64_t ms);
    // The wait before the next look after an attempt that met a daemon still starting.
    static int64_t StartingPollMs();
    static void SetStartingPollMs(int64_t ms);
    // How long a start waits for a starting daemon before it says that it does.
    static int64_t StartingNoticeMs();
    static void SetStartingNoticeMs(int64_t ms);
    // How long a start waits for a starting daemon in all before it gives up.
    static int64_t StartingLimitMs();
    static void SetStartingLimitMs(int64_t ms);
    // Every wait back to its default.
    static void Reset();

    // Whether the attempt that just failed spent the answer wait on a daemon that accepted
    // the link and stayed silent.
    using WaitedOut = std::function<bool()>;

    // Whether no later attempt can succeed (the database is held by a daemon the attempts
    // cannot reach, or the daemon launched did not start), asked after each failed attempt.
    using Hopeless = std::function<bool()>;

    // Whether the attempt that just failed met a daemon that holds the database and is
    // still starting, asked after Hopeless with how long the start has waited for starting
    // daemons so far.
    using Starting = std::function<bool(int64_t waitedMs)>;

    // Runs the attempts until one succeeds; false after the last one failed. The attempts
    // wait for a daemon that is not listening yet; after one that waited out a silent
    // daemon the next attempt is not delayed further; a hopeless start ends at once, before
    // any further launch or wait; an attempt that met a starting daemon does not count
    // (nor launch), and the start ends once it has waited StartingLimitMs for such
    // daemons. sleep is the engine's delay unless given.
    static bool Run(const Attempt& connect, const LaunchDaemon& launch,
                    const Sleep& sleep = Sleep(), const WaitedOut& waitedOut = WaitedOut(),
                    const Hopeless& hopeless = Hopeless(), const Starting& starting = Starting());
};
