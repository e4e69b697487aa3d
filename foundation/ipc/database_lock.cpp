// The holder file is written whole under a temporary name and renamed into place, so a
// reader sees the last holder's file or the new one, never half of one. Its text: the
// process id on the first line, the IPC folder on the second, and on a third "starting"
// from the lock's taking until the port is published, then the published port; no third
// line once the port is withdrawn (no file, when that cannot be written). The lock file holds
// the process id and a newline; it is written over in place (never emptied first), so a
// reader finds the new id, or the old one in the instant before, whole up to its newline.
#include "foundation/ipc/database_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "foundation/files/plain_file_read.h"

namespace {

constexpr const char* kTemporaryEnding = ".new";
constexpr const char* kStartingLine = "starting";
// A holder file is two or three short lines; anything longer is not one.
constexpr size_t kMaxHolderFileSize = 64 * 1024;

std::string PathIn(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string Reason(int code) {
    return std::strerror(code);
}

int OpenWithSystem(const char* path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

// A write lock over the whole file: F_SETLK takes it, F_GETLK asks who would stop it.
struct flock WholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

bool WriteAll(int handle, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(handle, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote == 0) errno = ENOSPC;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// False with errno set when the file cannot be written.
bool WriteHolderFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + kTemporaryEnding;
    const int handle =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (handle < 0) return false;
    const bool written = WriteAll(handle, text);
    int code = errno;
    const bool closed = close(handle) == 0;
    if (written && !closed) code = errno;
    if (written && closed && rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written && closed) code = errno;
    unlink(temporary.c_str());
    errno = code;
    return false;
}

// A process id or a port alone on its line: 0 when the text is no positive number.
int32_t ParsePositive(const std::string& line) {
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(line.c_str(), &end, 10);
    if (line.empty() || *end != '\0' || errno != 0 || id <= 0 || id > INT32_MAX) return 0;
    return static_cast<int32_t>(id);
}

// The text's lines, each ended by a newline; false when the last one has none.
bool SplitLines(const std::string& text, std::vector<std::string>& lines) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The holder's own words, or its fault.
DatabaseHolder ReadHolderFile(const std::string& path) {
    DatabaseHolder holder;
    std::string text;
    if (!ReadPlainFile(path, kMaxHolderFileSize, text, holder.holderFault)) return holder;
    std::vector<std::string> lines;
    const bool counted = SplitLines(text, lines) && (lines.size() == 2 || lines.size() == 3);
    const int32_t id = counted ? ParsePositive(lines[0]) : 0;
    const bool starting = counted && lines.size() == 3 && lines[2] == kStartingLine;
    const int32_t port = counted && lines.size() == 3 && !starting ? ParsePositive(lines[2]) : 0;
    if (id == 0 || lines[1].empty() || (lines.size() == 3 && !starting && port == 0)) {
        holder.holderFault = "it does not name a process and an IPC folder";
        return holder;
    }
    return {id, lines[1], port, {}, starting};
}

// The process id the lock file names; 0 when it names none.
int32_t ReadLockFileProcessId(int handle) {
    std::string text;
    std::string fault;
    if (!ReadPlainFile(handle, kMaxHolderFileSize, text, fault)) return 0;
    const size_t end = text.find('\n');
    return end == std::string::npos ? 0 : ParsePositive(text.substr(0, end));
}

// Writes this process's id over the lock file's text; false with errno set when it cannot
// be written (a lock file naming another process would have clients name that one).
bool WriteLockFileProcessId(int handle) {
    const std::string text = std::to_string(getpid()) + "\n";
    return lseek(handle, 0, SEEK_SET) == 0 && WriteAll(handle, text) &&
           ftruncate(handle, static_cast<off_t>(text.size())) == 0;
}

// A lock file of this user whose mode shuts this user out gets the owner's read and write
// bits back; true when it did. errno is left as it was.
bool GiveBackOwnersAccess(const std::string& path) {
    const int code = errno;
    struct stat status {};
    const bool mended =
        lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == geteuid() &&
        fchmodat(AT_FDCWD, path.c_str(), (status.st_mode & 07777) | S_IRUSR | S_IWUSR,
                 AT_SYMLINK_NOFOLLOW) == 0;
    errno = code;
    return mended;
}

} // namespace

DatabaseLock::DatabaseLock(OpenFile openFile) : open_(openFile ? openFile : OpenWithSystem) {}

DatabaseLock::Result DatabaseLock::Acquire(const std::string& databaseFolder,
                                           const std::string& ipcFolder, std::string& failure) {
    Release();
    const std::string lockPath = PathIn(databaseFolder, kDatabaseLockName);
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int handle = open_(lockPath.c_str(), kFlags, 0644);
    if (handle < 0 && errno == EACCES && GiveBackOwnersAccess(lockPath)) {
        handle = open_(lockPath.c_str(), kFlags, 0644);
    }
    if (handle < 0) {
        failure = "cannot open the lock file " + lockPath + ": " + Reason(errno);
        return Result::kFailed;
    }
    struct stat status {};
    struct flock range = WholeFile(F_WRLCK);
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = "the lock file " + lockPath + " is not a plain file";
        close(handle);
        return Result::kFailed;
    }
    if (fcntl(handle, F_OFD_SETLK, &range) != 0) {
        const int code = errno;
        close(handle);
        if (code == EAGAIN || code == EACCES) return Result::kHeld;
        failure = "cannot lock the lock file " + lockPath + ": " + Reason(code);
        return Result::kFailed;
    }
    if (!WriteLockFileProcessId(handle)) {
        failure = "cannot write the lock file " + lockPath + ": " + Reason(errno);
        close(handle);
        return Result::kFailed;
    }
    const std::string holderPath = PathIn(databaseFolder, kDatabaseHolderName);
    const std::string text = std::to_string(getpid()) + "\n" + ipcFolder + "\n";
    if (!WriteHolderFile(holderPath, text + kStartingLine + "\n")) {
        failure = "cannot write the holder file " + holderPath + ": " + Reason(errno);
        close(handle);
        return Result::kFailed;
    }
    handle_ = handle;
    holderPath_ = holderPath;
    holderText_ = text;
    return Result::kTaken;
}

bool DatabaseLock::SetPublishedPort(int32_t port) {
    if (handle_ < 0) return false;
    const std::string text = port > 0 ? holderText_ + std::to_string(port) + "\n" : holderText_;
    if (WriteHolderFile(holderPath_, text)) return true;
    if (port == 0) {
        const int code = errno;
        unlink(holderPath_.c_str());
        errno = code;
    }
    return false;
}

void DatabaseLock::Release() {
    if (handle_ < 0) return;
    unlink(holderPath_.c_str());
    close(handle_);
    handle_ = -1;
    holderPath_.clear();
    holderText_.clear();
}

std::optional<DatabaseHolder> FindDatabaseHolder(const std::string& databaseFolder) {
    const std::string lockPath = PathIn(databaseFolder, kDatabaseLockName);
    // Without blocking: a FIFO put in the lock's place must not hold the client up.
    const int handle = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) return std::nullopt;
    struct flock range = WholeFile(F_WRLCK);
    const bool asked = fcntl(handle, F_OFD_GETLK, &range) == 0;
    if (!asked || range.l_type == F_UNLCK) {
        close(handle);
        return std::nullopt;
    }
    const int32_t lockedBy = ReadLockFileProcessId(handle);
    close(handle);
    DatabaseHolder holder = ReadHolderFile(PathIn(databaseFolder, kDatabaseHolderName));
    if (!holder.holderFault.empty()) holder.processId = lockedBy;
    return holder;
}
