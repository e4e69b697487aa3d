// What a file is to the system, its device and inode number, so that two paths are found to
// name one file or folder whatever links, second names, mounts or spellings of a name lie
// between them; and the folders that hold a path, each by what it is. A path that does not
// exist has no identity and no folder holds it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file the path names, its links followed; none when it does not exist.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// The folder and every folder above it, up to the root, with its links resolved: the first
// is the folder itself. Empty when it does not exist.
std::vector<FileIdentity> FolderChain(const std::filesystem::path& folder);

// FolderChain of the folder that holds path ("." for a bare name).
std::vector<FileIdentity> HoldingFolders(const std::filesystem::path& path);

// Whether the folder is one of the chain, that is, holds what the chain was made for.
bool IsInChain(const std::vector<FileIdentity>& chain, const std::filesystem::path& folder);
