// One daemon per database, whatever IPC folder found it. The daemon holds a lock on
// "kavdaemon.lock" in the database folder (UserData) for its whole life and writes beside it
// "kavdaemon.holder": its process id and the IPC folder it publishes its port in. A client
// that finds no daemon through its own IPC folder asks FindDatabaseHolder who serves the
// database instead. The lock is an open-file-description lock (fcntl), so asking never
// takes it (a daemon starting at that moment is never turned away by a look) and the kernel
// drops it when the daemon ends, killed or not. Both names are plain files, never folders of
// the asset table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kDatabaseLockName = "kavdaemon.lock";
inline constexpr const char* kDatabaseHolderName = "kavdaemon.holder";

struct DatabaseHolder {
    int32_t processId = 0; // 0 while the holder has not said who it is yet
    std::string ipcFolder;
};

class DatabaseLock {
public:
    enum class Result { kTaken, kHeld, kFailed };

    DatabaseLock() = default;
    // Releases the lock.
    ~DatabaseLock() { Release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock of the database folder without waiting and writes the holder file
    // (this process, ipcFolder). kHeld: another daemon holds it; kFailed: the lock file or
    // the holder file cannot be made (nothing held then).
    Result Acquire(const std::string& databaseFolder, const std::string& ipcFolder);
    // Removes the holder file and drops the lock; nothing when not held.
    void Release();

private:
    int handle_ = -1;
    std::string holderPath_;
};

// Who holds the database folder's lock: none when nobody does (or the lock file cannot be
// opened). A holder that has not written its file yet, or left a file that does not read,
// has processId 0 and no folder.
std::optional<DatabaseHolder> FindDatabaseHolder(const std::string& databaseFolder);
