// The few questions the daemon asks of the file system everywhere: whether a path names
// anything (a link counts as itself, never as what it names), the entries of a folder, and
// the flush that makes a rename or removal in a folder last through a power cut.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Whether anything is at path, a dangling link included.
bool PathExists(const std::filesystem::path& path);
// The entries of folder, in the order the system lists them; none when it cannot be read.
std::vector<std::filesystem::path> FolderEntries(const std::filesystem::path& folder);
// Flushes a file's bytes, or a folder's own entries (names made, renamed or removed), to
// disk; false with the cause ("cannot flush <path>: <reason>") when it cannot be opened or
// flushed.
bool FlushPath(const std::filesystem::path& path, std::string& error);
// FlushPath of a folder; an empty path is the working folder.
bool FlushFolder(const std::filesystem::path& folder, std::string& error);
