// One table of settings: argument, environment variable, and the field it fills.
#include "daemon/server/daemon_command_line.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

enum class Setting { kScript, kRecord, kIdleMs, kBusyMs };

struct SettingName {
    Setting setting;
    const char* argument;
    const char* variable;
};

// This row order is the order in which the environment is read, and also the index into
// ParseDaemonCommandLine's given array. A new setting needs a row here and a case in Apply.
constexpr SettingName kSettings[] = {
    {Setting::kScript, "--script", "KAVDAEMON_SCRIPT"},
    {Setting::kRecord, "--record", "KAVDAEMON_RECORD"},
    {Setting::kIdleMs, "--idle-ms", "KAVDAEMON_IDLE_MS"},
    {Setting::kBusyMs, "--busy-ms", "KAVDAEMON_BUSY_MS"},
};

// One year in milliseconds: 365 × 86,400,000 = 31,536,000,000, which is too large for 32 bits,
// hence long long.
constexpr long long kMaxMs = 365LL * 24 * 60 * 60 * 1000;

bool ParseMs(const std::string& text, std::chrono::milliseconds& out) {
    // strtoll would accept " 5", "+5" and "-5", so a leading sign or space is refused first.
    // Trailing text, an errno overflow or a value above kMaxMs also fail. For example, "10ms"
    // stops at 'm' and fails, while "0" gives zero.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > kMaxMs) return false;
    out = std::chrono::milliseconds(value);
    return true;
}

bool Apply(Setting setting, const std::string& value, DaemonCommandLine& out, std::string& error) {
    switch (setting) {
    case Setting::kScript:
        out.scriptPath = value;
        return true;
    case Setting::kRecord:
        out.recordPath = value;
        return true;
    case Setting::kIdleMs:
        if (ParseMs(value, out.idleTime)) return true;
        error = "idle time is not a number of milliseconds: " + value;
        return false;
    // The parse goes through a local so that busyWait stays empty unless the value is valid.
    case Setting::kBusyMs: {
        std::chrono::milliseconds wait{};
        if (!ParseMs(value, wait)) {
            error = "busy wait is not a number of milliseconds: " + value;
            return false;
        }
        out.busyWait = wait;
        return true;
    }
    }
    return false;
}

const SettingName* FindArgument(std::string_view argument) {
    for (const SettingName& name : kSettings) {
        if (argument == name.argument) return &name;
    }
    return nullptr;
}

} // namespace

bool ParseDaemonCommandLine(int argc, const char* const* argv,
                            const char* (*lookup)(const char* name), DaemonCommandLine& out,
                            std::string& error) {
    // Marks which settings came from arguments, so their variables are not read. A repeated
    // argument is applied again, and the last one wins.
    bool given[std::size(kSettings)] = {};
    for (int i = 1; i < argc; ++i) {
        const SettingName* name = FindArgument(argv[i]);
        if (!name) {
            error = std::string("unknown argument: ") + argv[i];
            return false;
        }
        if (i + 1 >= argc) {
            error = std::string("missing value after ") + argv[i];
            return false;
        }
        if (!Apply(name->setting, argv[++i], out, error)) return false;
        // The pointer difference is the setting's row in kSettings.
        given[name - kSettings] = true;
    }
    for (size_t i = 0; i < std::size(kSettings); ++i) {
        // An argument beats the variable. An unset or empty variable keeps the default; for
        // example, an empty KAVDAEMON_IDLE_MS leaves five minutes.
        const char* value = given[i] ? nullptr : lookup(kSettings[i].variable);
        if (value && *value && !Apply(kSettings[i].setting, value, out, error)) return false;
    }
    return true;
}
