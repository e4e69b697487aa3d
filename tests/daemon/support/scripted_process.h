// ScriptedProcess: installs daemon scripts into servers (InstallDaemonScript) and takes back,
// when it ends, what a script sets for the whole process rather than for its server: the step
// the process is killed after, the renames that fail as across file systems and the archive
// race. The tests of a program share one process, so a test installs its scripts through
// one, declared before its server, and the next test starts as if no script had been
// installed, whatever order the tests run in.
#pragma once

#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/requests/asset_archive_entry.h"
#include "daemon/server/daemon_script.h"
#include "daemon/server/daemon_script_hooks.h"
#include "daemon/server/daemon_server.h"

namespace daemon_test {

class ScriptedProcess {
  public:
    ScriptedProcess() = default;
    ScriptedProcess(const ScriptedProcess&) = delete;
    ScriptedProcess& operator=(const ScriptedProcess&) = delete;
    ~ScriptedProcess() {
        SetKillStep({});
        SetFolderRenameForTesting(nullptr);
        SetArchiveWalkHook({});
    }

    void Install(const DaemonScript& script, DaemonServer& server) {
        InstallDaemonScript(script, server);
    }
};

} // namespace daemon_test
