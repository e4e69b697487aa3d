// One daemon per database, whatever IPC folder found it. The daemon holds a lock on
// "kavdaemon.lock" in the database folder (UserData) for its whole life and writes beside it
// "kavdaemon.holder": its process id, the IPC folder it publishes its port in and that it
// is starting (reading and repairing the database), then, once published, the port. A
// client that finds no daemon through its own IPC folder asks
// FindDatabaseHolder who serves the database instead. The lock is an open-file-description
// lock (fcntl), so asking never takes it (a daemon starting at that moment is never turned
// away by a look) and the kernel drops it when the daemon ends, killed or not. Such a lock
// does not tell who holds it, so the holder also writes its process id into the lock file:
// a holder file someone removed still leaves the process to name. Both names are plain
// files, never folders of the asset table.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kDatabaseLockName = "kavdaemon.lock";
inline constexpr const char* kDatabaseHolderName = "kavdaemon.holder";

struct DatabaseHolder {
    int32_t processId = 0; // 0 while the holder has not said who it is yet
    std::string ipcFolder; // empty when the holder file does not read
    int32_t port = 0;      // the port it publishes through ipcFolder; 0 while it publishes none
    // Why the holder file does not read (the system's reason, or that its text is not a
    // holder's); empty when it reads. processId then comes from the lock file.
    std::string holderFault;
    // The holder says it is still starting: it has published no port yet.
    bool starting = false;
};

class DatabaseLock {
  public:
    enum class Result { kTaken, kHeld, kFailed };
    // How the lock file is opened: open(2), unless a test stands in for a user whom the
    // file's mode shuts out (the tests may run as root, whom no mode stops).
    using OpenFile = int (*)(const char* path, int flags, mode_t mode);

    explicit DatabaseLock(OpenFile openFile = nullptr);
    // Releases the lock.
    ~DatabaseLock() { Release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock of the database folder without waiting and writes the holder file
    // (this process, ipcFolder, starting). kHeld: another daemon holds it; kFailed: the lock
    // file or the holder file cannot be made or written, with the file and the system's
    // reason in failure (nothing held then). A lock file of this user that its mode shuts out
    // (0444, 0000) gets its owner's read and write bits back and is opened again; it is never
    // replaced, since a daemon may still hold the lock on it.
    Result Acquire(const std::string& databaseFolder, const std::string& ipcFolder,
                   std::string& failure);
    // Rewrites the holder file with the port now published through the IPC folder, which
    // ends its start, or without a port (0) before the daemon withdraws it; false, errno
    // set, when it cannot be written. A holder file that cannot be written without the
    // port is removed instead: left naming the port, it would read as serving while the
    // daemon ends, and without it the holder reads as one passing.
    bool SetPublishedPort(int32_t port);
    // Removes the holder file and drops the lock; nothing when not held.
    void Release();

  private:
    OpenFile open_;
    int handle_ = -1;
    std::string holderPath_;
    std::string holderText_; // the process id and IPC folder lines
};

// Who holds the database folder's lock: none when nobody does (or the lock file cannot be
// opened). A holder that has not written its files yet has processId 0; one whose holder
// file does not read has its fault and the process id its lock file names.
std::optional<DatabaseHolder> FindDatabaseHolder(const std::string& databaseFolder);
