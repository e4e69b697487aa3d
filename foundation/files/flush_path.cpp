// Flushes to disk with POSIX calls (flush_path.h), since the standard library cannot.
#include "foundation/files/flush_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

bool FlushPath(const fs::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A read-only open is enough for fsync, for a file and for a folder alike. errno is taken at
    // once, so it holds the cause of a failed open or fsync.
    bool flushed = fd >= 0 && ::fsync(fd) == 0;
    int code = errno;
    // A failed close is reported only when the flush itself worked, so an earlier cause is not
    // overwritten.
    if (fd >= 0 && ::close(fd) != 0 && flushed) {
        flushed = false;
        code = errno;
    }
    if (flushed) return true;
    error = "cannot flush " + path.string() + ": " + std::strerror(code);
    return false;
}

bool FlushFolder(const fs::path& folder, std::string& error) {
    return FlushPath(folder.empty() ? fs::path(".") : folder, error);
}
