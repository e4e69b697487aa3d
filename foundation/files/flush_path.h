// The flush that makes a file's bytes, or a folder's own entries (names made, renamed or
// removed), last through a power cut. A failure is the caller's to see: a rename whose
// folder was not flushed may still be undone by a power cut.
#pragma once

#include <filesystem>
#include <string>

// Flushes a file's bytes, or a folder's own entries, to disk; false with the cause ("cannot
// flush <path>: <reason>") when it cannot be opened or flushed.
bool FlushPath(const std::filesystem::path& path, std::string& error);
// FlushPath of a folder; an empty path is the working folder.
bool FlushFolder(const std::filesystem::path& folder, std::string& error);
