// KAVClientEnvironment: what the daemon link reaches outside itself: the database path it
// names in the handshake, the port lookup of one connection attempt, the launch of the
// daemon, the look at why no daemon can serve the database or whether one is starting, the
// line said while a start waits for it, and the sleeps between connection attempts and
// between the polls of KAVClient::CloseDaemon, with what the close looks at: the daemon
// process behind the link, who holds the database, another process of the installation that
// may take it, and the store's log left unfolded. The process runs with the defaults;
// tests put a peer of their own and a fast clock behind them. The wait between attempts is
// KAVStartSchedule::WaitMs; the close counts its wait in polls of closePollMs, and the wait
// for its answer in the time it took, both within closeWaitMs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/file_path.h"
#include "link/kav/kav_close_looks.h"
#include "link/kav/kav_unreachable_database.h"

struct KAVClientEnvironment {
    static constexpr int64_t kDefaultClosePollMs = 100;
    // How long KAVClient::CloseDaemon waits in all for the daemon it closes to answer the
    // request, close the link and then let go of the database's lock.
    static constexpr int64_t kCloseEndWaitMs = 10000;

    // KAVUserData::GetDatabasePath.
    std::function<Kiv::File::Path()> databasePath;
    // The daemon's port for one attempt, 0 when none is reachable: the discovery block's.
    std::function<int32_t(const Kiv::File::Path& databasePath)> lookUpPort;
    // KAVDaemonLauncher::Launch: the new process id, 0 when the program did not start.
    std::function<uint32_t()> launchDaemon;
    // KAVUnreachableDatabase: why no daemon can serve the database to this client, empty
    // while one may.
    std::function<std::string(const Kiv::File::Path& databasePath, const KAVLaunch& launch)>
        unreachable;
    // KAVStartingDaemon: the daemon that holds the database and is still starting, 0 when
    // none; none: no daemon is taken to be starting.
    std::function<int32_t(const Kiv::File::Path& databasePath)> startingDaemon;
    // KAVDatabaseHolder: the process that holds the database, 0 when none does, -1 when one
    // not named yet does; none: the close waits for the link alone.
    std::function<int32_t(const Kiv::File::Path& databasePath)> databaseHolder;
    // KAVLinkDaemon: the process of the daemon that serves the database on port, 0 when not
    // known; none: never known, and the close waits for any holder to let go.
    std::function<int32_t(const Kiv::File::Path& databasePath, int32_t port)> linkDaemon;
    // KAVOtherTaker: a live process of the installation other than processId that may take
    // the database (a daemon another command launched, or a command that may launch one);
    // none: none is looked for.
    std::function<KAVTaker(const Kiv::File::Path& databasePath, int32_t processId)> otherTaker;
    // KAVStoreLogLeft: whether the store's log lies beside it holding changes not folded
    // into it, as a daemon killed before its end leaves it; none: never.
    std::function<bool(const Kiv::File::Path& databasePath)> storeLogLeft;
    // Says a line while the start waits (standard error); none: nothing is said.
    std::function<void(const std::string& line)> notice;
    // Kiv::Time::Delay.
    std::function<void(int64_t ms)> sleep;
    int64_t closePollMs = kDefaultClosePollMs;
    int64_t closeWaitMs = kCloseEndWaitMs;

    static KAVClientEnvironment Defaults();
};
