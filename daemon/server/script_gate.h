// Scripted mode's gates ("start-gate" and "close-gate" in daemon_script.h): the daemon's
// start waits, once it holds its database and has read the table, just before the start-up
// repair, and its end waits, its links closed and its port withdrawn, just before it closes
// its store, until a file the script names exists. A test makes the file when it has seen
// what a client does meanwhile, so a long repair needs no thousands of folders and a slow
// close no stalled disk, and neither a clock. The wait watches the file's folder (inotify)
// instead of polling it.
#pragma once

#include <string>

// Returns once the file exists; false, with the reason in error, when its folder cannot be
// watched (the daemon then goes on at once).
bool WaitForScriptGate(const std::string& path, std::string& error);
