// The daemon's own log of what its starts did to the database, "UserData/kavdaemon.log", for
// the user to read: a table imported from an earlier daemon's files, records rebuilt from
// the asset folders, journal entries dropped, folders the start-up repair put back or kept
// in the trash. One line per event, after the date and time. The same lines go to standard
// error, seen when the daemon is run by hand. Only starts that found something to do write
// to it, so it stays small.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kStartLogName = "kavdaemon.log";

// Appends the lines to the log of the database folder userData; the log is a report, so a
// failure to write it is ignored.
void ReportStart(const std::filesystem::path& userData, const std::vector<std::string>& lines);
