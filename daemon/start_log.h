// The daemon's own log of what its starts did to the database, "UserData/kavdaemon.log", for
// the user to read: a table imported from an earlier daemon's files, records rebuilt from
// the asset folders, journal entries and records dropped, folders the start-up repair put
// back or kept in the trash. One line per event, after the local date and time of the start
// ("2026-12-13 16:40:05 "). The same lines go to standard error, seen when the daemon is run
// by hand. Only starts that found something to do write to it, so it stays small.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kStartLogName = "kavdaemon.log";

// Appends the lines to the log of the database folder userData; the log is a report, so a
// failure to write it is ignored.
void ReportStart(const std::filesystem::path& userData, const std::vector<std::string>& lines);
// What goes before each line of a start at the local time given: "2026-12-13 16:40:05 ".
std::string StartLogStamp(const std::tm& local);
