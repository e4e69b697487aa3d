// Scripted mode's start gate ("start-gate" in daemon_script.h): the daemon's start waits,
// once it holds its database and has read the table, just before the start-up repair, until
// a file the script names exists. A test makes the file when it has seen what a client does
// while the daemon starts, so a long repair needs no thousands of folders and no clock. The
// wait watches the file's folder (inotify) instead of polling it.
#pragma once

#include <string>

// Returns once the file exists; false, with the reason in error, when its folder cannot be
// watched (the start then goes on at once).
bool WaitForStartGate(const std::string& path, std::string& error);
