// The looks of the close read only: the lock is asked, never taken (database_lock.h), and a
// process is matched by the executable the kernel names for it, which a process of another
// user does not show, an ended one not reaped yet has no more, and a program file removed
// since (an installation updated under a running daemon) names with " (deleted)". The
// daemon program and the tool are files of one installation each (bin/kavdaemon,
// KodrinUtil), so their processes are this installation's: a daemon another command
// launched runs the daemon program from the moment it starts, before it has taken the
// database or said who it is, and a command runs the tool from the moment it starts, before
// its start-up has launched a daemon.
#include "link/kav/kav_close_looks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/ascii.h"
#include "engine/path_policy.h"
#include "foundation/files/database_files.h"
#include "foundation/files/plain_file_read.h"
#include "foundation/ipc/database_lock.h"
#include "foundation/ipc/ipc_names.h"
#include "link/kav/kav_user_data.h"

namespace {

namespace fs = std::filesystem;

// The ending SQLite gives the store's log beside the store.
constexpr const char* kStoreLogEnding = "-wal";
// The tool at the top of its installation, and the commands of it that are not counted: the
// command host, which the daemon starts and which ends with it, and a close run beside this
// one, which closes any daemon it meets (each would otherwise wait for the other).
constexpr const char* kToolProgram = "KodrinUtil";
constexpr const char* kUncountedWords[] = {"kavcommandhost", "closekavdaemon"};
constexpr size_t kCommandLineLimit = 64 * 1024;

// The database's folder as a user names it; empty when the path names none.
std::string DatabaseFolder(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return {};
    return Kiv::PathPolicy::Resolve(names.databaseFolder);
}

// The folder to name in a message: the database's, or the path itself.
std::string FolderNamed(const Kiv::File::Path& databasePath) {
    const std::string folder = DatabaseFolder(databasePath);
    return folder.empty() ? std::string(databasePath.View()) : folder;
}

std::optional<DatabaseHolder> Holder(const Kiv::File::Path& databasePath) {
    const std::string folder = DatabaseFolder(databasePath);
    if (folder.empty()) return std::nullopt;
    return FindDatabaseHolder(folder);
}

// A process id from a /proc entry's name; 0 for any other name.
int32_t ProcessIdOf(const std::string& name) {
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<int32_t>(std::strtol(name.c_str(), nullptr, 10));
}

// Whether the executable the kernel names for a process is program; a program file replaced
// while its process runs is named as removed.
bool Runs(const fs::path& executable, const fs::path& program) {
    return executable == program || executable.string() == program.string() + " (deleted)";
}

// The command word a process of the tool runs (its first argument); empty when it has none
// or its command line does not read.
std::string CommandWord(const fs::path& process) {
    std::string text;
    std::string fault;
    if (!ReadPlainFile((process / "cmdline").string(), kCommandLineLimit, text, fault)) return {};
    const size_t first = text.find('\0');
    if (first == std::string::npos) return {};
    const size_t end = text.find('\0', first + 1);
    return text.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
}

bool Uncounted(const std::string& word) {
    for (const char* uncounted : kUncountedWords) {
        if (Kiv::Ascii::EqualsIgnoreCase(word, uncounted)) return true;
    }
    return false;
}

std::string Named(int32_t processId) {
    return "The asset-database daemon process " + std::to_string(processId);
}

} // namespace

int32_t KAVLinkDaemon(const Kiv::File::Path& databasePath, int32_t port) {
    const std::optional<DatabaseHolder> holder = Holder(databasePath);
    if (!holder || holder->processId <= 0) return 0;
    // A holder file that does not read names no port; the lock file names the holder.
    if (!holder->holderFault.empty()) return holder->processId;
    return holder->port == port || holder->port == 0 ? holder->processId : 0;
}

KAVTaker KAVOtherTaker(const Kiv::File::Path&, int32_t daemonId) {
    const Kiv::File::Path installation = KAVUserData::GetInstallFolder();
    if (installation.IsEmpty()) return {};
    std::error_code failure;
    std::error_code toolFailure;
    const fs::path daemon = fs::weakly_canonical(
        Kiv::PathPolicy::Resolve(KAVUserData::GetDaemonPath().View()), failure);
    const fs::path tool =
        fs::weakly_canonical(Kiv::PathPolicy::Resolve(installation.View()), toolFailure) /
        kToolProgram;
    if (failure || toolFailure) return {};
    const int32_t self = static_cast<int32_t>(getpid());
    KAVTaker command;
    for (fs::directory_iterator entry("/proc", failure), end; !failure && entry != end;
         entry.increment(failure)) {
        const int32_t id = ProcessIdOf(entry->path().filename().string());
        if (id <= 0 || id == daemonId || id == self) continue;
        std::error_code unreadable;
        const fs::path executable = fs::read_symlink(entry->path() / "exe", unreadable);
        if (unreadable) continue;
        if (Runs(executable, daemon)) return {id, std::string()};
        if (command.processId != 0 || !Runs(executable, tool)) continue;
        const std::string word = CommandWord(entry->path());
        if (!Uncounted(word)) command = {id, word};
    }
    return command;
}

bool KAVStoreLogLeft(const Kiv::File::Path& databasePath) {
    const std::string folder = DatabaseFolder(databasePath);
    if (folder.empty()) return false;
    const std::string log = (fs::path(folder) / kAssetStoreName).string() + kStoreLogEnding;
    struct stat status {};
    return lstat(log.c_str(), &status) == 0 && (!S_ISREG(status.st_mode) || status.st_size > 0);
}

std::string KAVCloseUnanswered(const Kiv::File::Path& databasePath, int32_t processId) {
    const std::string wait = " has not answered the request to end after as long as "
                             "closekavdaemon waits for it";
    if (processId <= 0) {
        return "The asset-database daemon" + wait + ", and the database in " +
               FolderNamed(databasePath) + " is still held; run closekavdaemon again.";
    }
    const std::string pid = std::to_string(processId);
    return Named(processId) + wait + " and holds the database in " + FolderNamed(databasePath) +
           "; it is busy or stuck: end it (kill -KILL " + pid +
           "; a daemon loses nothing to a kill) and run closekavdaemon again.";
}

std::string KAVHeldByAnotherCommand(const Kiv::File::Path& databasePath, int32_t endedId,
                                    int32_t otherId, bool holds) {
    const std::string other = otherId > 0 ? "daemon process " + std::to_string(otherId) +
                                                ", which another command started,"
                                          : "daemon another command started";
    const std::string what =
        (holds ? " now holds the database in " : " is taking the database in ") +
        FolderNamed(databasePath) + "; run closekavdaemon again once that command has finished.";
    const std::string article = otherId > 0 ? "the " : "a ";
    if (endedId > 0) return Named(endedId) + " has ended, but " + article + other + what;
    return (otherId > 0 ? "The " : "A ") + other + what;
}

std::string KAVCommandStillRunning(const Kiv::File::Path& databasePath, int32_t endedId,
                                   const KAVTaker& taker) {
    const std::string command =
        std::string(kToolProgram) + (taker.command.empty() ? "" : " " + taker.command);
    const std::string text =
        "the command " + command + " (process " + std::to_string(taker.processId) +
        ") still runs after as long as closekavdaemon waits, and may start "
        "a daemon that takes the database in " +
        FolderNamed(databasePath) + "; run closekavdaemon again once that command has finished.";
    if (endedId > 0) return Named(endedId) + " has ended, but " + text;
    return "T" + text.substr(1);
}

std::string KAVLogNotFolded(const Kiv::File::Path& databasePath, int32_t endedId,
                            const std::string& outcome) {
    const fs::path store = fs::path(FolderNamed(databasePath)) / kAssetStoreName;
    const std::string daemon =
        endedId > 0 ? Named(endedId) : std::string("The asset-database daemon");
    const std::string left =
        daemon + " ended without folding its log into the store: " + store.string() +
        kStoreLogEnding + " is left beside it, holding changes that were answered and that " +
        store.string() + " alone lacks. ";
    if (outcome.empty()) {
        return left + "The daemon started to fold it ended without folding it either; keep the "
                      "store's files together and run closekavdaemon again.";
    }
    return left + "The daemon started to fold it did not serve: " + outcome;
}
