// The holder file is written whole under a temporary name and renamed into place, so a
// reader sees the last holder's file or the new one, never half of one. Its text: the
// process id on the first line, the IPC folder on the second.
#include "foundation/ipc/database_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kTemporaryEnding = ".new";

std::string PathIn(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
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
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool WriteHolderFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + kTemporaryEnding;
    const int handle =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (handle < 0) return false;
    const bool written = WriteAll(handle, text);
    const bool closed = close(handle) == 0;
    if (written && closed && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

// The holder's own words; processId 0 when the file is missing or does not read.
DatabaseHolder ReadHolderFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos || text.size() < lineEnd + 2 || text.back() != '\n') return {};
    const std::string first = text.substr(0, lineEnd);
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(first.c_str(), &end, 10);
    if (first.empty() || *end != '\0' || errno != 0 || id <= 0 || id > INT32_MAX) return {};
    return {static_cast<int32_t>(id), text.substr(lineEnd + 1, text.size() - lineEnd - 2)};
}

} // namespace

DatabaseLock::Result DatabaseLock::Acquire(const std::string& databaseFolder,
                                           const std::string& ipcFolder) {
    Release();
    const std::string lockPath = PathIn(databaseFolder, kDatabaseLockName);
    const int handle = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (handle < 0) return Result::kFailed;
    struct stat status {};
    struct flock range = WholeFile(F_WRLCK);
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        return Result::kFailed;
    }
    if (fcntl(handle, F_OFD_SETLK, &range) != 0) {
        const bool held = errno == EAGAIN || errno == EACCES;
        close(handle);
        return held ? Result::kHeld : Result::kFailed;
    }
    const std::string holderPath = PathIn(databaseFolder, kDatabaseHolderName);
    const std::string text = std::to_string(getpid()) + "\n" + ipcFolder + "\n";
    if (!WriteHolderFile(holderPath, text)) {
        close(handle);
        return Result::kFailed;
    }
    handle_ = handle;
    holderPath_ = holderPath;
    return Result::kTaken;
}

void DatabaseLock::Release() {
    if (handle_ < 0) return;
    unlink(holderPath_.c_str());
    close(handle_);
    handle_ = -1;
    holderPath_.clear();
}

std::optional<DatabaseHolder> FindDatabaseHolder(const std::string& databaseFolder) {
    const std::string lockPath = PathIn(databaseFolder, kDatabaseLockName);
    const int handle = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0) return std::nullopt;
    struct flock range = WholeFile(F_WRLCK);
    const bool asked = fcntl(handle, F_OFD_GETLK, &range) == 0;
    close(handle);
    if (!asked || range.l_type == F_UNLCK) return std::nullopt;
    return ReadHolderFile(PathIn(databaseFolder, kDatabaseHolderName));
}
