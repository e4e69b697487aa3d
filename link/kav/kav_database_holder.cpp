// Reads the holder through foundation/ipc/database_lock.h; two IPC folders are the same
// when they are the same folder on disk, however their paths are written.
#include "link/kav/kav_database_holder.h"

#include <filesystem>
#include <optional>

#include "engine/path_policy.h"
#include "engine/thread.h"
#include "foundation/ipc/database_lock.h"
#include "foundation/ipc/ipc_names.h"

namespace {

// Two spellings count as one folder when the strings match or the filesystem resolves both to the
// same entry. The error_code overload of equivalent returns false, rather than throwing, when
// either path cannot be checked, for example when it does not exist.
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code failure;
    return a == b || std::filesystem::equivalent(a, b, failure);
}

} // namespace

std::string KAVForeignDatabaseHolder(const Kiv::File::Path& databasePath) {
    KAVDiscoveryNames names;
    if (!BuildDiscoveryNames(databasePath.View(), names)) return {};
    const std::string databaseFolder = Kiv::PathPolicy::Resolve(names.databaseFolder);
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(databaseFolder);
    // A holder record with process id 0, or one left by a process that is no longer running,
    // counts as no holder, so a daemon that died leaves no error behind.
    if (!holder || holder->processId == 0 || !Kiv::Thread::IsProcessAlive(holder->processId)) {
        return {};
    }
    std::string ownFolder;
    // When this client's own IPC folder cannot be found, nothing is reported, because there is
    // nothing to compare the holder's folder against.
    if (!GetIpcFolder(ownFolder) || SameFolder(holder->ipcFolder, ownFolder)) return {};
    return "The asset database in " + databaseFolder + " is served by the daemon process " +
           std::to_string(holder->processId) + ", found through the IPC folder " +
           holder->ipcFolder + ", not through this one (" + ownFolder +
           "); set KODRIN_IPC_DIR=" + holder->ipcFolder + " to use it.";
}
