// What goes wrong with the daemon's folders (or its holder file) while it serves, written
// where it happens into the database's log beside the lines of its starts
// ("UserData/kavdaemon.log", start_log.h): a folder given up that could not be renamed for
// removal or removed, or a port that could not be taken out of the holder file, with the
// system's cause, so no caller that drops a result hides it. Until the daemon names its
// database folder, the lines go to standard error alone.
#pragma once

#include <filesystem>
#include <string>

// The database folder whose log takes the lines from now on.
void SetDaemonLogFolder(const std::filesystem::path& userData);
// Appends the line to that log (and standard error).
void LogDaemonLine(const std::string& line);
