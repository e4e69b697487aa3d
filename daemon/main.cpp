// kavdaemon: the stand-in asset-database daemon, installed as <installation>/bin/kavdaemon.
// The client starts it with "bin" as its working folder; the installation folder is that
// folder's parent, and the daemon serves the database "UserData\assets.tdx" in it.
//
// Settings, each as an argument or, when the argument is absent, an environment variable:
//   --script <file>   KAVDAEMON_SCRIPT    the script of scripted mode (daemon_script.h)
//   --record <file>   KAVDAEMON_RECORD    the record file, one line per link event
//   --idle-ms <n>     KAVDAEMON_IDLE_MS   end after n ms without a client (default 300000;
//                                         0: never)
//   --busy-ms <n>     KAVDAEMON_BUSY_MS   how long a change waits for another program's lock
//                                         on the table store (default 5000)
// The client starts the daemon in the client's own environment, so these variables reach
// the daemon of everyday use too, from the user's shell: one left set there scripts that
// daemon, records its link or changes its idle time or its wait (README.md names them).
// The discovery folder comes from KODRIN_IPC_DIR (else XDG_RUNTIME_DIR/kodrin, else
// /tmp/kodrin-<uid>), as for the client.
//
// A validation request (38) is run by a command host (`KodrinUtil kavcommandhost`); when
// none is registered, the daemon starts one from the installation folder.
//
// One daemon serves a database: before it reads anything there, the daemon takes the lock
// of its UserData (foundation/ipc/database_lock.h) and keeps it for its life, so a daemon
// started through another IPC folder stands down. The port is published only once the
// start (reading the table, the start-up repair) is done: until then the holder file says
// that the daemon is starting, and clients wait for it. The holder file says when the port
// is published and, before the daemon withdraws it, that it no longer is; when that cannot
// be written, the holder file is removed, and the daemon log says so.
//
// A daemon that does not serve says why on standard error, seen when it is run by hand, and
// in UserData/kavdaemon.failed (foundation/ipc/start_failure.h), which the client that
// launched it with its handles on /dev/null reads and prints. SIGTERM, SIGINT or SIGHUP end
// a starting daemon at once, saying so there (daemon_signals.h); the next start takes up
// what it left.
//
// Exit status 0 after request 270, after the idle time, on SIGTERM, SIGINT or SIGHUP, and
// when another daemon already serves the database; 1 when the settings or the script are
// wrong or the daemon cannot start.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "daemon/assets/asset_table_seed.h"
#include "daemon/folders/daemon_log.h"
#include "daemon/server/daemon_command_line.h"
#include "daemon/server/daemon_script_hooks.h"
#include "daemon/server/daemon_server.h"
#include "daemon/server/daemon_signals.h"
#include "daemon/server/database_claim.h"
#include "daemon/server/installation_paths.h"
#include "daemon/server/script_gate.h"
#include "daemon/store/table_store.h"
#include "engine/file.h"
#include "foundation/files/process.h"
#include "foundation/ipc/database_lock.h"
#include "foundation/ipc/ipc_names.h"
#include "foundation/ipc/start_failure.h"

namespace {

const char* Environment(const char* name) {
    return std::getenv(name);
}

// Says why the daemon does not serve, on standard error and, once the database folder is
// known, in its start failure file; a file that cannot be written is said there too, since
// the client that launched the daemon then cannot tell why it did not serve.
void Tell(const std::string& message, const std::filesystem::path& userData) {
    std::fprintf(stderr, "kavdaemon: %s\n", message.c_str());
    std::string error;
    if (userData.empty() || WriteStartFailure(userData.string(), getpid(), message, &error)) return;
    std::fprintf(stderr,
                 "kavdaemon: %s; a client that launched this daemon cannot tell why it did not "
                 "serve\n",
                 error.c_str());
}

int Fail(const std::string& message, const std::filesystem::path& userData = {}) {
    Tell(message, userData);
    return 1;
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

// Why a signal ended the daemon before it served.
std::string EndedWhileStarting(int signal) {
    return std::string("ended by ") + SignalName(signal) +
           " during its start, before it served; nothing is lost, the next start takes up its "
           "repair";
}

// Starts "KodrinUtil kavcommandhost" from the installation folder, in that folder, when a
// validation finds no command host; the host finds this daemon as every client does.
CommandHostRequests::Launcher CommandHostLauncher(const std::filesystem::path& installation) {
    return [installation] {
        const std::string program = (installation / "KodrinUtil").string();
        return StartProcess(program, "kavcommandhost", installation.string(), 0) != 0;
    };
}

// The daemon log's line for a port that could not be taken out of the holder file.
std::string WithdrawalFailed(const std::filesystem::path& userData, const std::string& cause) {
    const std::filesystem::path holder = userData / kDatabaseHolderName;
    std::error_code missing;
    const bool left = std::filesystem::exists(std::filesystem::symlink_status(holder, missing));
    return "cannot take the withdrawn port out of the holder file " + holder.string() + ": " +
           cause +
           (left ? "; it could not be removed either and names the port until the daemon ends"
                 : "; the file is removed instead, so the daemon reads as one passing, not as "
                   "serving");
}

// Scripted mode's gate before the start-up repair or the store's close (script_gate.h).
std::function<void()> ScriptGate(const std::string& path) {
    if (path.empty()) return {};
    return [path] {
        std::string error;
        if (!WaitForScriptGate(path, error)) std::fprintf(stderr, "kavdaemon: %s\n", error.c_str());
    };
}

// The settings of the command line and the environment, and the script they name, into
// options and script; false with the cause.
bool ReadSettings(int argc, char** argv, DaemonOptions& options, DaemonScript& script,
                  std::string& error) {
    DaemonCommandLine settings;
    if (!ParseDaemonCommandLine(argc, argv, Environment, settings, error)) return false;
    if (!settings.scriptPath.empty() && !LoadDaemonScript(settings.scriptPath, script, error)) {
        return false;
    }
    options.recordPath = settings.recordPath;
    options.idleTime = settings.idleTime;
    if (settings.busyWait) TableStore::SetBusyWait(*settings.busyWait);
    return true;
}

// Takes the database for this daemon and reads its table, seeded by the script. The exit
// status when the daemon does not go on: another daemon holds the database, or it cannot
// be taken or read.
std::optional<int> TakeDatabase(const std::filesystem::path& userData, DatabaseLock& databaseLock,
                                AssetTable& table, const DaemonScript& script) {
    std::string error;
    switch (ClaimDatabase(userData, databaseLock, error)) {
    case DatabaseLock::Result::kHeld:
        Tell(HeldBy(userData), userData);
        return 0;
    case DatabaseLock::Result::kFailed:
        return Fail(error, userData);
    case DatabaseLock::Result::kTaken:
        break;
    }
    if (!table.Open(error) || !SeedAssetTable(table, script.seed, error)) {
        return Fail(error, userData);
    }
    return std::nullopt;
}

// Writes the published port into the holder file. A holder file left saying "starting"
// would keep every client waiting for this daemon; one left naming a port withdrawn would
// read as serving, and is removed (database_lock.h). unpublished takes why a port could not
// be written.
std::function<bool(int32_t)> PortPublisher(DatabaseLock& databaseLock,
                                           const std::filesystem::path& userData,
                                           std::string& unpublished) {
    return [&databaseLock, userData, &unpublished](int32_t port) {
        if (databaseLock.SetPublishedPort(port)) return true;
        if (port == 0) {
            LogDaemonLine(WithdrawalFailed(userData, std::strerror(errno)));
            return false;
        }
        unpublished = "cannot write the port to the holder file of the database in " +
                      userData.string() + ": " + std::strerror(errno);
        return false;
    };
}

// Starts the server: its start-up repair, then the port published. The exit status when it
// does not serve: another process publishes the port, or it cannot listen or publish.
std::optional<int> StartServer(DaemonServer& server, const std::filesystem::path& userData,
                               const std::string& unpublished) {
    switch (server.Start()) {
    case DaemonStart::kOtherDaemon: {
        std::string ipcFolder;
        GetIpcFolder(ipcFolder);
        Tell("another process already publishes the port of this database in the IPC folder " +
                 ipcFolder,
             userData);
        return 0;
    }
    case DaemonStart::kFailed:
        return Fail(unpublished.empty() ? "cannot listen or publish the port" : unpublished,
                    userData);
    case DaemonStart::kStarted:
        break;
    }
    return std::nullopt;
}

// Serves the database until the daemon ends: the server made from options and the script,
// started, and served until a close request, the idle time or a signal ends it. The exit
// status.
int ServeDatabase(DaemonOptions options, DatabaseLock& databaseLock, DaemonSignals& signals,
                  const DaemonScript& script, const std::shared_ptr<AssetTable>& table,
                  const std::filesystem::path& installation) {
    const std::filesystem::path userData = table->UserData();
    std::string unpublished;
    options.published = PortPublisher(databaseLock, userData, unpublished);
    options.beforeRepair = ScriptGate(script.startGate);
    options.publishing = [&signals] { signals.EndStart(); };
    DaemonServer server(options);
    InstallDaemonScript(script, server);
    server.SetCommandHostLauncher(CommandHostLauncher(installation));
    server.SetAssetTable(table);
    if (const std::optional<int> status = StartServer(server, userData, unpublished)) {
        return *status;
    }
    signals.Serve(server);
    if (const std::function<void()> closeGate = ScriptGate(script.closeGate)) closeGate();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    DaemonSignals::Block();
    signal(SIGPIPE, SIG_IGN);

    // Declared first, so the lock is dropped only after the table and the server are gone.
    DatabaseLock databaseLock;
    DaemonOptions options;
    options.databasePath =
        std::string(DatabasePathOfWorkingFolder(Kiv::File::Path(Kiv::File::GetCwd())).View());
    if (options.databasePath.empty()) {
        return Fail("no installation folder above the working folder");
    }
    const std::filesystem::path installation = std::filesystem::current_path().parent_path();
    auto table = std::make_shared<AssetTable>(installation);
    const std::filesystem::path userData = table->UserData();
    SetDaemonLogFolder(userData);
    DaemonSignals signals([&userData](int signal) { Tell(EndedWhileStarting(signal), userData); });

    DaemonScript script;
    std::string error;
    if (!ReadSettings(argc, argv, options, script, error)) return Fail(error, userData);
    if (const std::optional<int> status = TakeDatabase(userData, databaseLock, *table, script)) {
        return *status;
    }

    // The store closes, and the database's lock goes, as main's locals end.
    return ServeDatabase(options, databaseLock, signals, script, table, installation);
}
