// The daemon is started through StartProcess, which never uses a shell and reaps the
// child when it ends; its working folder is the program's own folder, from which the
// daemon derives the installation folder.
#include "link/kav/kav_daemon_launch.h"

#include <algorithm>
#include <atomic>

#include "engine/timing.h"
#include "foundation/files/process.h"
#include "link/kav/kav_user_data.h"

namespace {

// Each wait sits in an atomic so a test thread that sets it and a start that reads it on another
// thread do not race.
std::atomic<int64_t> g_waitMs{KAVStartSchedule::kDefaultWaitMs};
std::atomic<int64_t> g_answerWaitMs{KAVStartSchedule::kDefaultAnswerWaitMs};
std::atomic<int64_t> g_startingPollMs{KAVStartSchedule::kDefaultStartingPollMs};
std::atomic<int64_t> g_startingNoticeMs{KAVStartSchedule::kDefaultStartingNoticeMs};
std::atomic<int64_t> g_startingLimitMs{KAVStartSchedule::kDefaultStartingLimitMs};

} // namespace

// An empty path starts nothing and returns 0; otherwise the working folder is daemonPath with its
// name removed.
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

int64_t KAVStartSchedule::StartingPollMs() {
    return g_startingPollMs.load();
}

void KAVStartSchedule::SetStartingPollMs(int64_t ms) {
    g_startingPollMs.store(ms);
}

int64_t KAVStartSchedule::StartingNoticeMs() {
    return g_startingNoticeMs.load();
}

void KAVStartSchedule::SetStartingNoticeMs(int64_t ms) {
    g_startingNoticeMs.store(ms);
}

int64_t KAVStartSchedule::StartingLimitMs() {
    return g_startingLimitMs.load();
}

void KAVStartSchedule::SetStartingLimitMs(int64_t ms) {
    g_startingLimitMs.store(ms);
}

void KAVStartSchedule::Reset() {
    g_waitMs.store(kDefaultWaitMs);
    g_answerWaitMs.store(kDefaultAnswerWaitMs);
    g_startingPollMs.store(kDefaultStartingPollMs);
    g_startingNoticeMs.store(kDefaultStartingNoticeMs);
    g_startingLimitMs.store(kDefaultStartingLimitMs);
}

// Worked case with the default waits and no daemon ever answering: attempt 0 fails, the daemon is
// launched, and attempts 1 to 10 each follow a 1 s wait; the eleventh failure ends the loop
// without a further wait, so about 10 s pass.
bool KAVStartSchedule::Run(const Attempt& connect, const LaunchDaemon& launch, const Sleep& sleep,
                           const WaitedOut& waitedOut, const Hopeless& hopeless,
                           const Starting& starting) {
    const auto pause = [&sleep](int64_t ms) {
        if (sleep) {
            sleep(ms);
        } else {
            Kiv::Time::Delay(ms);
        }
    };
    int64_t startingMs = 0;
    int attempt = 0;
    for (;;) {
        if (connect()) return true;
        if (hopeless && hopeless()) return false;
        // Asked once per failed attempt, before Starting, but used only when the attempt is
        // counted.
        const bool waited = waitedOut && waitedOut();
        // Checked before the attempt counter moves, so polling a starting daemon neither counts
        // nor launches; the limit is checked before each poll, so with a 100 ms poll and a 10 min
        // limit at most 6000 polls run.
        if (starting && starting(startingMs)) {
            if (startingMs >= StartingLimitMs()) return false;
            const int64_t poll = StartingPollMs();
            pause(poll);
            // With a poll of 0 each look still adds 1 ms, so the limit is reached after limit-many
            // looks rather than never.
            startingMs += std::max<int64_t>(poll, 1); // a wait of 0 still ends
            continue;
        }
        if (++attempt == kAttempts) return false;
        // Only the first counted failure launches, so a second daemon is never started by one run.
        if (attempt == 1) launch();
        if (!waited) pause(WaitMs());
    }
}
