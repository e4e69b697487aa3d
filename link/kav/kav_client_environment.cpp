// The process's environment of the daemon link: discovery, launch, standard error and the
// engine clock.
#include "link/kav/kav_client_environment.h"

#include <cstdio>

#include "engine/timing.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/kav/kav_ipc.h"
#include "link/kav/kav_user_data.h"

// Builds the environment the process runs with. Each field wraps the matching path, discovery,
// launch or look function, and closePollMs and closeWaitMs keep their declared defaults.
KAVClientEnvironment KAVClientEnvironment::Defaults() {
    KAVClientEnvironment environment;
    // The path is asked for again on each call, not captured once here.
    environment.databasePath = [] { return KAVUserData::GetDatabasePath(); };
    environment.lookUpPort = [](const Kiv::File::Path& path) {
        return KAVIpc::Process().LookUpDaemonPort(path);
    };
    environment.launchDaemon = [] { return KAVDaemonLauncher::Launch(); };
    environment.unreachable = KAVUnreachableDatabase;
    environment.startingDaemon = KAVStartingDaemon;
    environment.databaseHolder = KAVDatabaseHolder;
    environment.linkDaemon = KAVLinkDaemon;
    environment.otherTaker = KAVOtherTaker;
    environment.storeLogLeft = KAVStoreLogLeft;
    // Flushing after each line makes the notice appear at once while the start is still waiting.
    environment.notice = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
    environment.sleep = [](int64_t ms) { Kiv::Time::Delay(ms); };
    return environment;
}
