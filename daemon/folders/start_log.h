// The daemon's own log of what it did to the database outside a change's answer,
// "UserData/kavdaemon.log", for the user to read: what its starts did (a table imported from
// an earlier daemon's files, records rebuilt from the asset folders, journal entries and
// records dropped, folders the start-up repair put back, adopted or kept in the trash, records
// a store put back from a backup gets wrong), and the folder steps earlier changes owed that
// a later change or start finished or still could not. One line per event, after the local
// date and time ("2026-12-13 16:40:05 "), written when the event is done: a start ended by a
// signal ends between two of its changes (StartSteps), so it leaves a line for each change it
// committed. The same lines go to standard error, seen when the daemon is run by hand. A daemon
// that found nothing to do writes nothing, so it stays small.
#pragma once

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* kStartLogName = "kavdaemon.log";

// Appends the lines to the log of the database folder userData, in one write; the log is a
// report, so a failure to write it is ignored.
void ReportStart(const std::filesystem::path& userData, const std::vector<std::string>& lines);
// What goes before each line of a start at the local time given: "2026-12-13 16:40:05 ".
std::string StartLogStamp(const std::tm& local);
// Held by each change of a start from before it is made until its line is written; what ends
// a start from outside (a signal: daemon/server/daemon_signals.h) takes it first and never
// gives it back, so a start ends between two changes, each with its line.
std::mutex& StartSteps();
