// The daemon is started through StartProcess, which never uses a shell and reaps the
// child when it ends; its working folder is the program's own folder, from which the
// daemon derives the installation folder.
#include "link/kav/kav_daemon_launch.h"

#include <atomic>

#include "engine/timing.h"
#include "foundation/files/process.h"
#include "link/kav/kav_user_data.h"

namespace {

std::atomic<int64_t> g_waitMs{KAVStartSchedule::kDefaultWaitMs};
std::atomic<int64_t> g_answerWaitMs{KAVStartSchedule::kDefaultAnswerWaitMs};

} // namespace

uint32_t KAVDaemonLauncher::Launch(const Kiv::File::Path& daemonPath) {
    if (daemonPath.IsEmpty()) return 0;
    Kiv::File::Path folder = daemonPath;
    folder.DelName(false);
    return StartProcess(daemonPath.View(), "", folder.View(), kStartProcessHidden);
}

uint32_t KAVDaemonLauncher::Launch() {
    return Launch(KAVUserData::GetDaemonPath());
}

int64_t KAVStartSchedule::WaitMs() {
    return g_waitMs.load();
}

void KAVStartSchedule::SetWaitMs(int64_t ms) {
    g_waitMs.store(ms);
}

int64_t KAVStartSchedule::AnswerWaitMs() {
    return g_answerWaitMs.load();
}

void KAVStartSchedule::SetAnswerWaitMs(int64_t ms) {
    g_answerWaitMs.store(ms);
}

void KAVStartSchedule::Reset() {
    g_waitMs.store(kDefaultWaitMs);
    g_answerWaitMs.store(kDefaultAnswerWaitMs);
}

bool KAVStartSchedule::Run(const Attempt& connect, const LaunchDaemon& launch, const Sleep& sleep,
                           const WaitedOut& waitedOut, const Hopeless& hopeless) {
    bool waited = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt == 1) launch();
        if (attempt >= 1 && !waited) {
            if (sleep) {
                sleep(WaitMs());
            } else {
                Kiv::Time::Delay(WaitMs());
            }
        }
        if (connect()) return true;
        if (hopeless && hopeless()) return false;
        waited = waitedOut && waitedOut();
    }
    return false;
}
