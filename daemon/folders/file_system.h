// The few questions the daemon asks of the file system everywhere: whether a path names
// anything (a link counts as itself, never as what it names) and the entries of a folder.
// The flush that makes a rename or removal in a folder last through a power cut is
// foundation/files/flush_path.h.
#pragma once

#include <filesystem>
#include <vector>

// Whether anything is at path, a dangling link included.
bool PathExists(const std::filesystem::path& path);
// The entries of folder, in the order the system lists them; none when it cannot be read.
std::vector<std::filesystem::path> FolderEntries(const std::filesystem::path& folder);
