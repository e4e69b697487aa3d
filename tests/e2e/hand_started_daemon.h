// The installation's daemon started by the test itself, as the tool starts it (from bin/,
// in a session of its own, its standard handles on /dev/null, with the children's
// environment), and waited for until it has published its port: the next command finds it
// at its first attempt, without the second the tool waits after a launch of its own. For
// the tests that start the daemon again and again (after each kill). The daemon is the
// test's child, so its end is told for certain: End reaps it and says whether SIGKILL
// ended it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.h"

namespace e2e {

// Starts a program with its input and output on /dev/null and its standard error on
// errors (-1: /dev/null), in folder (empty: the test's own), in a session of its own when
// asked; its process id, or -1.
pid_t SpawnQuietly(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::filesystem::path& folder,
                   int errors, bool ownSession);

class HandStartedDaemon {
  public:
    explicit HandStartedDaemon(const Installation& install);
    ~HandStartedDaemon() { End(); }
    HandStartedDaemon(const HandStartedDaemon&) = delete;
    HandStartedDaemon& operator=(const HandStartedDaemon&) = delete;

    // Whether the daemon serves: it has published its port.
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    // Ends the daemon (SIGTERM, unless it has ended already) and waits for it; whether
    // SIGKILL had ended it. False once ended.
    bool End();

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace e2e
