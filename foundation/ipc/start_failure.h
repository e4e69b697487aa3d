// Why the daemon could not start, kept for the client that launched it: the daemon runs with
// its standard handles on /dev/null, so its reason goes into "kavdaemon.failed" in the
// database folder (UserData), beside the lock. The file names the process that wrote it, so
// a client reads only the words of the daemon it launched, never an older one's: a file that
// was there before the launch is an older daemon's even when it names the same process id
// (ids come round again), so the client notes the file's stamp before it launches. A daemon
// that takes the database removes it: the file always tells of the last start that failed.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kStartFailureName = "kavdaemon.failed";

// Writes the file whole (foundation/files/atomic_file.h): the process id on the first line,
// the reason on the second (a line break in it becomes a blank). False when it cannot be,
// with the cause in error when given.
bool WriteStartFailure(const std::string& databaseFolder, int32_t processId,
                       const std::string& reason, std::string* error = nullptr);
// The reason that process wrote; empty when the file is missing, holds another process's
// words, does not read or still has the stamp before (the file as it was before a launch).
std::string ReadStartFailure(const std::string& databaseFolder, int32_t processId,
                             const std::string& before = {});
// What tells this file from any other written in its place (every write makes a new one):
// its file, time of change and size; empty when there is none.
std::string StartFailureStamp(const std::string& databaseFolder);
void RemoveStartFailure(const std::string& databaseFolder);
// The file's path in the database folder.
std::string StartFailurePath(const std::string& databaseFolder);
