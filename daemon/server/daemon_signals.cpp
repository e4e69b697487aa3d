// SIGUSR1, blocked with the others, only wakes the signal thread when it is to end.
#include "daemon/server/daemon_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "daemon/folders/start_log.h"

namespace {

// SIGUSR1 is in the waited set only so that the destructor can wake sigwait; at any other time
// WaitForSignals skips it.
constexpr int kWake = SIGUSR1;

sigset_t HandledSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    // Block and the signal thread both use this one set, because sigwait can take only signals
    // that every thread has blocked.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, kWake})
        sigaddset(&signals, signal);
    return signals;
}

} // namespace

void DaemonSignals::Block() {
    const sigset_t signals = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

DaemonSignals::DaemonSignals(std::function<void(int signal)> startEnded)
    : startEnded_(std::move(startEnded)), thread_(&DaemonSignals::WaitForSignals, this) {}

DaemonSignals::~DaemonSignals() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The stage is set before the wake, so the woken thread returns instead of skipping the
        // wake and waiting again.
        stage_ = Stage::kEnded;
    }
    // kWake is sent to the signal thread itself, and sigwait takes it there because it is blocked.
    pthread_kill(thread_.native_handle(), kWake);
    thread_.join();
}

void DaemonSignals::EndStart() {
    std::lock_guard<std::mutex> hold(lock_);
    stage_ = Stage::kServing;
}

void DaemonSignals::Serve(DaemonServer& server) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        server_ = &server;
        // A signal that came between EndStart and this call only set stopAsked_, so the server is
        // stopped here.
        if (stopAsked_) server.Stop();
    }
    server.WaitForExit();
    std::lock_guard<std::mutex> hold(lock_);
    // Once the server has ended, the next signal makes the signal thread return instead of
    // stopping the server.
    stage_ = Stage::kEnded;
}

void DaemonSignals::WaitForSignals() {
    const sigset_t signals = HandledSignals();
    for (;;) {
        int signal = 0;
        // A failed sigwait is simply retried.
        if (sigwait(&signals, &signal) != 0) continue;
        std::lock_guard<std::mutex> hold(lock_);
        if (stage_ == Stage::kEnded) return;
        if (signal == kWake) continue;
        if (stage_ == Stage::kStarting) {
            // The change under way is made and its line written first; none begins after.
            StartSteps().lock();
            if (startEnded_) startEnded_(signal);
            // _exit runs no destructors or exit handlers, so the process ends at once while
            // StartSteps stays locked.
            _exit(0);
        }
        if (server_) {
            server_->Stop();
        } else {
            // No server yet, so Serve stops it as soon as it gets one.
            stopAsked_ = true;
        }
    }
}
