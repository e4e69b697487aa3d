// Taking the database, waiting out a holder that is passing (database_claim.h).
#include "daemon/server/database_claim.h"

#include <optional>
#include <thread>

#include "foundation/ipc/ipc_names.h"
#include "foundation/ipc/start_failure.h"

namespace {

// How long more to wait for the holder, after waited: while it is ending, or its holder
// file is not there yet or no longer (or the lock went between the two looks); none for one
// that is starting or serving.
bool MayWait(const std::filesystem::path& userData, std::chrono::milliseconds waited) {
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData.string());
    if (!holder || !holder->holderFault.empty()) return waited < kMissingHolderFileWait;
    return !holder->starting && holder->port == 0 && waited < kEndingHolderWait;
}

} // namespace

std::string HeldBy(const std::filesystem::path& userData) {
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData.string());
    const std::string database = "the database in " + userData.string();
    const std::string process = holder && holder->processId > 0
                                    ? "process " + std::to_string(holder->processId)
                                    : std::string("another process");
    if (!holder) return database + " is held by another daemon";
    if (holder->holderFault.empty()) {
        return database + " is served by " + process + " (IPC folder " + holder->ipcFolder + ")";
    }
    return database + " is locked by " + process + ", whose holder file " +
           (userData / kDatabaseHolderName).string() + " cannot be read (" + holder->holderFault +
           ")";
}

DatabaseLock::Result ClaimDatabase(const std::filesystem::path& userData, DatabaseLock& lock,
                                   std::string& failure, const ClaimPause& pause) {
    std::error_code error;
    std::filesystem::create_directories(userData, error);
    if (error) {
        failure = "cannot make the folder " + userData.string() + ": " + error.message();
        return DatabaseLock::Result::kFailed;
    }
    std::string ipcFolder;
    if (!GetIpcFolder(ipcFolder)) {
        failure = "no IPC folder to publish the port in: KODRIN_IPC_DIR, else "
                  "XDG_RUNTIME_DIR/kodrin, else /tmp/kodrin-<uid> must be a folder of this user's";
        return DatabaseLock::Result::kFailed;
    }
    DatabaseLock::Result result = lock.Acquire(userData.string(), ipcFolder, failure);
    for (std::chrono::milliseconds waited{0};
         result == DatabaseLock::Result::kHeld && MayWait(userData, waited);
         waited += kClaimRetry) {
        if (pause) {
            pause(kClaimRetry);
        } else {
            std::this_thread::sleep_for(kClaimRetry);
        }
        result = lock.Acquire(userData.string(), ipcFolder, failure);
    }
    if (result == DatabaseLock::Result::kTaken) RemoveStartFailure(userData.string());
    return result;
}
