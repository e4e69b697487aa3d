// The chain is made from the folder's canonical path: each of its prefixes is a real folder,
// so the chain holds each folder the path lies in once, whatever the path as written.
#include "foundation/files/file_identity.h"

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::vector<FileIdentity> FolderChain(const fs::path& folder) {
    std::error_code error;
    fs::path at = fs::canonical(folder, error);
    std::vector<FileIdentity> chain;
    if (error) return chain;
    for (;;) {
        const std::optional<FileIdentity> identity = IdentityOf(at);
        if (!identity) return {};
        chain.push_back(*identity);
        if (at == at.parent_path()) return chain;
        at = at.parent_path();
    }
}

std::vector<FileIdentity> HoldingFolders(const fs::path& path) {
    const fs::path folder = path.parent_path();
    return FolderChain(folder.empty() ? fs::path(".") : folder);
}

bool IsInChain(const std::vector<FileIdentity>& chain, const fs::path& folder) {
    const std::optional<FileIdentity> identity = IdentityOf(folder);
    return identity && std::find(chain.begin(), chain.end(), *identity) != chain.end();
}
