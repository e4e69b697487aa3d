// The daemon's shared file-system questions (file_system.h).
#include "daemon/folders/file_system.h"

namespace fs = std::filesystem;

// symlink_status does not follow links, so a dangling link counts; a status that cannot be read is
// taken as nothing there.
bool PathExists(const fs::path& path) {
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

// Listing stops quietly at the first error and returns the entries read so far.
std::vector<fs::path> FolderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code failure;
    fs::directory_iterator listing(folder, failure);
    for (; !failure && listing != fs::directory_iterator(); listing.increment(failure))
        entries.push_back(listing->path());
    return entries;
}
