// KAVClientEnvironment: what the daemon link reaches outside itself: the database path it
// names in the handshake, the port lookup of one connection attempt, the launch of the
// daemon, the look at why no daemon can serve the database or whether one is starting, the
// line said while a start waits for it, and the sleeps between connection attempts and
// between the polls of KAVClient::CloseDaemon, and whether the daemon it closed still holds
// the database. The process runs
// with the defaults; tests put a peer of their own and a fast clock behind them. The wait
// between attempts is KAVStartSchedule::WaitMs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/file_path.h"
#include "link/kav/kav_unreachable_database.h"

struct KAVClientEnvironment {
    static constexpr int64_t kDefaultClosePollMs = 100;
    // How long KAVClient::CloseDaemon waits, once the link is closed, for the database's
    // lock to go (a daemon ending at the same moment a new one takes it is not waited out).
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
    // KAVDatabaseHeld: whether a process still holds the database; none: the close does
    // not wait for the daemon to end.
    std::function<bool(const Kiv::File::Path& databasePath)> databaseHeld;
    // Says a line while the start waits (standard error); none: nothing is said.
    std::function<void(const std::string& line)> notice;
    // Kiv::Time::Delay.
    std::function<void(int64_t ms)> sleep;
    int64_t closePollMs = kDefaultClosePollMs;

    static KAVClientEnvironment Defaults();
};
