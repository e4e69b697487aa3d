// The daemon's shared file-system questions (file_system.h).
#include "daemon/folders/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

bool PathExists(const fs::path& path) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

std::vector<fs::path> FolderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code failure;
    fs::directory_iterator listing(folder, failure);
    for (; !failure && listing != fs::directory_iterator(); listing.increment(failure))
        entries.push_back(listing->path());
    return entries;
}

bool FlushPath(const fs::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool flushed = fd >= 0 && ::fsync(fd) == 0;
    int code = errno;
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
