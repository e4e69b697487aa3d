// The settings of bin/kavdaemon, from its arguments and, for those not given there, from
// its environment (the client starts the daemon without arguments, so tests that let the
// client launch it set the environment). main.cpp documents the names.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct DaemonCommandLine {
    std::string scriptPath;
    std::string recordPath;
    std::chrono::milliseconds idleTime = std::chrono::minutes(5);
    // How long a change waits for another program's lock on the table store; the store's
    // own wait when not given.
    std::optional<std::chrono::milliseconds> busyWait;
};

// lookup answers an environment variable's value, or null. False, with a message in error,
// for an unknown argument, a missing value or an idle time or busy wait that is not a number
// of milliseconds from 0 to one year.
bool ParseDaemonCommandLine(int argc, const char* const* argv,
                            const char* (*lookup)(const char* name), DaemonCommandLine& out,
                            std::string& error);
