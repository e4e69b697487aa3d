// MakeFolderChain: a chain of folders, each in the one before, for tests of walks and
// removals that must not depend on the depth. It works one folder at a time through open
// folders, so making it costs the same at every level and no path grows long.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace test_support {

// Makes count folders "d" below the folder at path, each in the one before; false when one
// cannot be made.
inline bool MakeFolderChain(const std::string& path, int count) {
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < count && folder >= 0; ++level) {
        const int below = mkdirat(folder, "d", 0755) == 0
                              ? openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        close(folder);
        folder = below;
    }
    if (folder < 0) return false;
    close(folder);
    return true;
}

} // namespace test_support
