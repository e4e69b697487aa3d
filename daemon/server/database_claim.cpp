// Taking the database, waiting out a holder that is passing (database_claim.h).
#include "daemon/server/database_claim.h"

#include <optional>
#include <thread>

#include "foundation/ipc/ipc_names.h"
#include "foundation/ipc/start_failure.h"

namespace {

// How long the claim has waited, and since when the holder file was found missing.
struct ClaimWait {
    std::chrono::milliseconds waited{0};
    std::optional<std::chrono::milliseconds> missingSince;
};

// Whether to try the claim again, all within kEndingHolderWait: the lock went between the
// claim's try and this look; the holder is ending; or its holder file is not there yet or
// no longer, for at most kMissingHolderFileWait from the first look that found it so. Never
// for a holder that is starting or serving.
bool MayWait(const std::filesystem::path& userData, ClaimWait& wait) {
    if (wait.waited >= kEndingHolderWait) return false;
    const std::optional<DatabaseHolder> holder = FindDatabaseHolder(userData.string());
    if (!holder) return true;
    if (!holder->holderFault.empty()) {
        if (!wait.missingSince) wait.missingSince = wait.waited;
        return wait.waited - *wait.missingSince < kMissingHolderFileWait;
    }
    return !holder->starting && holder->port == 0;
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
        // An ending holder has withdrawn its port without starting: it serves no more.
        const std::string state = !holder->starting && holder->port == 0
                                      ? " is still held by " + process + ", which is ending"
                                      : " is served by " + process;
        return database + state + " (IPC folder " + holder->ipcFolder + ")";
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
    for (ClaimWait wait; result == DatabaseLock::Result::kHeld && MayWait(userData, wait);
         wait.waited += kClaimRetry) {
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
