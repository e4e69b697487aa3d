// Puts a script (daemon_script.h) into a server: one hook per scripted request id, which
// walks that id's entries in order and passes the request on to the daemon's own handler
// once every counted entry is used up, the script's handshake faults and its command-host
// jobs, and its archive race: once an asset is held for its archive, the race's folder is
// copied into "local" and installed through the asset table, as an install racing the
// archive would be, its outcome written to standard error ("kavdaemon: archive-race ...");
// the step the daemon is killed after (kill_point.h), and the folder of UserData whose
// renames fail as across file systems.
#pragma once

#include "daemon/server/daemon_script.h"
#include "daemon/server/daemon_server.h"

void InstallDaemonScript(const DaemonScript& script, DaemonServer& server);
