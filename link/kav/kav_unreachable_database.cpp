// Reads the holder through foundation/ipc/database_lock.h and the launched daemon's words
// through foundation/ipc/start_failure.h. A holder is reachable through its IPC folder when
// that folder's discovery block names it as the owner with the port its holder file gives;
// two IPC folders are the same when they are the same folder on disk, however their paths
// are written. Every piece of advice given here is one that works when followed: ending
// the holder frees the database for the daemon the next command launches. A holder that
// does not answer is to be ended with SIGKILL: a stopped process keeps a SIGTERM pending
// until it is continued, and a stuck one may never reach its orderly end; the daemon
// loses nothing to a kill at any instant. A daemon that is starting is working: it is never
// named as one to end.
#include "link/kav/kav_unreachable_database.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/path_policy.h"
#include "engine/thread.h"
#include "foundation/files/plain_file_read.h"
#include "foundation/ipc/database_lock.h"
#include "foundation/ipc/ipc_names.h"
#include "foundation/ipc/kav_ipc_block.h"
#include "foundation/ipc/start_failure.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/kav/kav_handshake.h"
#include "link/kav/kav_link_format.h"
#include "link/kav/kav_user_data.h"
#include "link/net/exact_transfer.h"
#include "link/net/tcp_transport.h"

namespace {

constexpr size_t kProcessStatusLimit = 4096;
constexpr int32_t kHighestPort = 65535;

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code failure;
    return a == b || std::filesystem::equivalent(a, b, failure);
}

bool IsAlive(int32_t processId) {
    return processId > 0 && Kiv::Thread::IsProcessAlive(processId);
}

// The database's folder as a user names it; the path itself when it names none.
std::string DatabaseFolderOf(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    return BuildDiscoveryNames(databasePath.View(), names)
               ? Kiv::PathPolicy::Resolve(names.databaseFolder)
               : std::string(databasePath.View());
}

std::string EndAndRetry(int32_t processId) {
    return "end that process (kill " + std::to_string(processId) + ") and run the command again.";
}

// Whether the process is stopped by a signal (state "T" in /proc/<pid>/stat, after the
// program name in parentheses): it answers nothing until it is continued. A traced process
// ("t": a debugger or strace between two steps) goes on by itself and is not counted.
bool IsStopped(int32_t processId) {
    std::string text;
    std::string fault;
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    if (!ReadPlainFile(path, kProcessStatusLimit, text, fault)) return false;
    const size_t nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] == 'T';
}

std::string NotAnswering(const std::string& databaseFolder, int32_t processId, bool stopped) {
    const std::string pid = std::to_string(processId);
    return "The asset database in " + databaseFolder + " is held by the daemon process " + pid +
           (stopped ? ", which is stopped and does not answer" : ", which does not answer") +
           "; end that process (kill -KILL " + pid + ") and run the command again.";
}

// Whether the daemon listening on port answers a handshake within the time the attempts of
// a start give a silent daemon. The link is closed again with the goodbye.
bool AnswersHandshake(int32_t port, std::string_view databasePath) {
    if (port <= 0 || port > kHighestPort) return false;
    TCPTransport transport("127.0.0.1", static_cast<uint16_t>(port));
    std::array<int32_t, 2> words{};
    const int64_t waitMs = KAVStartSchedule::AnswerWaitMs() * KAVStartSchedule::kAttempts;
    const bool answered = KAVHandshake::Exchange(&transport, true, databasePath, words, waitMs) ==
                          KAVHandshake::Outcome::kAnswered;
    if (answered) {
        uint8_t goodbye[4];
        StoreLittleEndian(static_cast<uint32_t>(KAVLink::kGoodbye), goodbye, 4);
        NetSendExact(&transport, goodbye, sizeof goodbye);
    }
    transport.Close();
    return answered;
}

// Whether the discovery block in folder names the holder as the owner with its port.
bool PublishesThrough(const std::string& folder, const KAVDiscoveryNames& names,
                      const DatabaseHolder& holder) {
    std::string text;
    std::string fault;
    const std::string path = DiscoveryFilePath(folder, names.blockName, kBlockFileEnding);
    if (!ReadPlainFile(path, KAVIpcBlock::kSize, text, fault) ||
        text.size() != KAVIpcBlock::kSize) {
        return false;
    }
    alignas(4) char bytes[KAVIpcBlock::kSize];
    text.copy(bytes, sizeof bytes);
    const KAVIpcBlock block(bytes);
    return block.Get(KAVIpcBlock::kOwnerId) == holder.processId &&
           block.Get(KAVIpcBlock::kDaemonPort) == holder.port;
}

std::string StillStarting(const std::string& databaseFolder, int32_t processId) {
    return "The asset-database daemon process " + std::to_string(processId) +
           " is still starting (reading and repairing the database in " + databaseFolder +
           ") after as long as a command waits for it; it goes on by itself, so run the "
           "command again once it has finished.";
}

// The holder has withdrawn its port as it ends, and has not let go of the database in
// as long as waiter waits for it; again is what to run once it has.
std::string StillEnding(const std::string& databaseFolder, int32_t processId, const char* waiter,
                        const char* again) {
    const std::string named = processId > 0 ? " process " + std::to_string(processId) : "";
    std::string text = "The asset-database daemon" + named +
                       " is still ending and holds the database in " + databaseFolder +
                       " after as long as " + waiter + " waits for it; run " + again +
                       " again once it has ended";
    if (processId <= 0) return text + ".";
    return text + ", or end it first (kill -KILL " + std::to_string(processId) +
           "; a daemon loses nothing to a kill).";
}

std::string HolderFileFault(const std::string& databaseFolder, const DatabaseHolder& holder) {
    const std::string holderPath =
        (std::filesystem::path(databaseFolder) / kDatabaseHolderName).string();
    return "The asset database in " + databaseFolder + " is locked by the daemon process " +
           std::to_string(holder.processId) + ", but its holder file " + holderPath +
           " cannot be read (" + holder.holderFault +
           "), so no client can tell where it publishes its port; " + EndAndRetry(holder.processId);
}

// Why the holder that publishes its port cannot be reached from here; empty when it can.
std::string PublishedHolderOutOfReach(std::string_view databasePath,
                                      const std::string& databaseFolder,
                                      const KAVDiscoveryNames& names, const DatabaseHolder& holder,
                                      const KAVLaunch& launch) {
    if (!PublishesThrough(holder.ipcFolder, names, holder)) {
        return "The asset database in " + databaseFolder + " is served by the daemon process " +
               std::to_string(holder.processId) + ", but its discovery files in " +
               holder.ipcFolder + " are gone, so no client can reach it; " +
               EndAndRetry(holder.processId);
    }
    std::string ownFolder;
    if (!GetIpcFolder(ownFolder)) return {};
    if (SameFolder(holder.ipcFolder, ownFolder)) {
        const bool silent = launch.attemptsSpent && launch.unansweredPort == holder.port;
        return silent ? NotAnswering(databaseFolder, holder.processId, false) : std::string();
    }
    if (!AnswersHandshake(holder.port, databasePath)) {
        return NotAnswering(databaseFolder, holder.processId, false);
    }
    return "The asset database in " + databaseFolder + " is served by the daemon process " +
           std::to_string(holder.processId) + ", found through the IPC folder " + holder.ipcFolder +
           ", not through this one (" + ownFolder + "); set KODRIN_IPC_DIR=" + holder.ipcFolder +
           " to use it.";
}

std::string HolderOutOfReach(std::string_view databasePath, const std::string& databaseFolder,
                             const KAVDiscoveryNames& names, const DatabaseHolder& holder,
                             const KAVLaunch& launch) {
    if (!IsAlive(holder.processId)) return {};
    if (IsStopped(holder.processId)) return NotAnswering(databaseFolder, holder.processId, true);
    // A holder file missing may be one a daemon is about to write, having just taken the
    // lock, or has just removed, letting the lock go: only one missing through every
    // attempt is a fault.
    if (!holder.holderFault.empty()) {
        return launch.attemptsSpent ? HolderFileFault(databaseFolder, holder) : std::string();
    }
    if (holder.starting) {
        return launch.attemptsSpent ? StillStarting(databaseFolder, holder.processId)
                                    : std::string();
    }
    if (holder.port == 0) {
        return launch.attemptsSpent
                   ? StillEnding(databaseFolder, holder.processId, "a command", "the command")
                   : std::string();
    }
    return PublishedHolderOutOfReach(databasePath, databaseFolder, names, holder, launch);
}

// The launch's own reason; without one, whether the program may be run at all.
std::string ProgramFault(const Kiv::File::Path& program, int launchError) {
    const std::string path =
        program.IsEmpty() ? std::string() : Kiv::PathPolicy::Resolve(program.View());
    if (path.empty()) return "The asset-database daemon could not be started.";
    int code = launchError;
    if (code == 0 && access(path.c_str(), X_OK) != 0) code = errno;
    const std::string reason = code == 0 ? std::string() : ": " + std::string(std::strerror(code));
    return "The asset-database daemon " + path + " could not be started" + reason + ".";
}

// What became of the daemon this start launched; empty while it may still serve.
std::string LaunchOutcome(const std::string& databaseFolder, const KAVLaunch& launch) {
    if (!launch.made) return {};
    if (launch.processId == 0)
        return ProgramFault(KAVUserData::GetDaemonPath(), launch.launchError);
    const int32_t processId = static_cast<int32_t>(launch.processId);
    const std::string reason = ReadStartFailure(databaseFolder, processId, launch.failureBefore);
    if (!reason.empty()) return "The asset-database daemon could not start: " + reason + ".";
    if (IsAlive(processId)) return {};
    return "The asset-database daemon (process " + std::to_string(processId) +
           ") ended without serving the database and left no reason in " +
           StartFailurePath(databaseFolder) + ".";
}

} // namespace

std::string KAVUnreachableDatabase(const Kiv::File::Path& databasePath, const KAVLaunch& launch) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return {};
    const std::string databaseFolder = Kiv::PathPolicy::Resolve(names.databaseFolder);
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(databaseFolder);
    if (holder) {
        std::string reason =
            HolderOutOfReach(databasePath.View(), databaseFolder, names, *holder, launch);
        if (!reason.empty() || !launch.attemptsSpent) return reason;
    }
    return LaunchOutcome(databaseFolder, launch);
}

int32_t KAVStartingDaemon(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return 0;
    const std::optional<DatabaseHolder> holder =
        FindDatabaseHolder(Kiv::PathPolicy::Resolve(names.databaseFolder));
    if (!holder || !holder->starting || !IsAlive(holder->processId)) return 0;
    return IsStopped(holder->processId) ? 0 : holder->processId;
}

int32_t KAVDatabaseHolder(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return 0;
    const std::optional<DatabaseHolder> holder =
        FindDatabaseHolder(Kiv::PathPolicy::Resolve(names.databaseFolder));
    if (!holder) return 0;
    return holder->processId > 0 ? holder->processId : -1;
}

std::string KAVStillEnding(const Kiv::File::Path& databasePath, int32_t processId) {
    return StillEnding(DatabaseFolderOf(databasePath), processId, "closekavdaemon",
                       "closekavdaemon");
}

std::string KAVWaitingForDaemon(const Kiv::File::Path& databasePath, int32_t processId) {
    return "Waiting for the asset-database daemon process " + std::to_string(processId) +
           ": it is starting, reading and repairing the database in " +
           DatabaseFolderOf(databasePath) + ".";
}

std::string KAVStartFailureStamp(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return {};
    return StartFailureStamp(Kiv::PathPolicy::Resolve(names.databaseFolder));
}
