// The signals that end the daemon (SIGTERM, SIGINT, SIGHUP), taken by one thread of their
// own for the daemon's whole life; every other thread has them blocked. While the daemon
// starts (takes its database, reads the table, runs the start-up repair) such a signal ends
// the process at once, after saying why, but for the change under way, which is made and its
// line written first (StartSteps in daemon/folders/start_log.h): every change a start makes is
// atomic and the next start takes up what this one left, so nothing is lost, the log names
// every change made, and a long repair never makes the daemon deaf to its end. Once the daemon
// serves, the signal stops the server, which ends in order and withdraws its port.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "daemon/server/daemon_server.h"

class DaemonSignals {
  public:
    // Blocks the signals in the calling thread, and so in every thread it starts later:
    // called first in main.
    static void Block();
    // Starts the signal thread; startEnded(signal) says why before a signal ends the start.
    explicit DaemonSignals(std::function<void(int signal)> startEnded);
    // Ends the signal thread; a signal from then on is left pending.
    ~DaemonSignals();
    DaemonSignals(const DaemonSignals&) = delete;
    DaemonSignals& operator=(const DaemonSignals&) = delete;

    // The start is over, the port about to be published: from now on a signal stops the
    // server (once Serve has it) instead of ending the process.
    void EndStart();
    // Stops the server for a signal that came since EndStart, then returns once the server
    // has ended, by itself or so.
    void Serve(DaemonServer& server);

  private:
    enum class Stage { kStarting, kServing, kEnded };
    void WaitForSignals();

    std::function<void(int)> startEnded_;
    std::mutex lock_;
    Stage stage_ = Stage::kStarting;
    DaemonServer* server_ = nullptr;
    bool stopAsked_ = false; // a signal came before Serve had the server
    std::thread thread_;
};
