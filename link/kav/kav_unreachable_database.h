// Why no daemon can serve the asset database to this client, asked by KAVClient::Start after
// each attempt that failed, so a start that can never succeed ends at once with the reason
// instead of ten seconds of attempts and a bare "Init failed". The reasons, in the order
// they are looked for:
//  - the database's lock is held by a stopped process (job control: SIGSTOP, Ctrl-Z);
//  - the database's lock is held by a daemon whose holder file does not read (asked only
//    once the start has launched a daemon, a wait after the first look, since a daemon
//    writes its holder file the moment it takes the lock);
//  - the holder says it is still starting once the start has given up waiting for it;
//  - the holder is ending (its port withdrawn, as after `closekavdaemon`) once the start has
//    given up waiting for it;
//  - the holder publishes its port through an IPC folder whose discovery files are gone;
//  - the holder publishes its port through this client's IPC folder and every attempt of
//    the start left the handshake on that port unanswered (asked once the attempts are spent);
//  - the holder publishes its port through another IPC folder: it is greeted there once,
//    given as long as the attempts of a start would give it, and that folder is named when
//    it answers, else the holder is named as not answering;
//  - the daemon this start launched did not start: the program could not be started, it
//    wrote why (foundation/ipc/start_failure.h), or it ended without a word.
// A holder whose port is not published yet is waited for: one that says it is starting
// (it reads and repairs the database first) for as long as KAVStartingDaemon tells so, up
// to the start's limit; any other until the attempts are spent, when one still there is
// named as above, and otherwise what the launched daemon wrote is the last word.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_path.h"

// What a start knows of the daemon it launched, and of its last attempt.
struct KAVLaunch {
    bool made = false;          // the start has launched the daemon (or tried to)
    uint32_t processId = 0;     // its process, 0 when the program did not start
    bool attemptsSpent = false; // the start has given up: its last attempt has failed
    int launchError = 0;        // why the program did not start (errno), 0 when not known
    // The stamp of the start failure file before the launch (StartFailureStamp).
    std::string failureBefore{};
    // The port whose daemon did not answer the last attempt's handshake; 0 when that
    // attempt found no port.
    int32_t unansweredPort = 0;
};

// Empty while a daemon may yet serve the database; otherwise the sentence that says why
// none can and what to do.
std::string KAVUnreachableDatabase(const Kiv::File::Path& databasePath, const KAVLaunch& launch);
// The process id of the daemon that holds the database and says it is still starting,
// when it is alive and not stopped; 0 otherwise.
int32_t KAVStartingDaemon(const Kiv::File::Path& databasePath);
// The process that holds the database's lock, 0 when none does, -1 when one does that has
// not said who it is yet: a daemon that has closed its link to a close request holds it
// until it has closed its store, its log folded in.
int32_t KAVDatabaseHolder(const Kiv::File::Path& databasePath);
// Why `closekavdaemon` fails: the daemon it closed (processId, as KAVDatabaseHolder gives
// it; 0 or less when not known) still holds the database after as long as the close waits.
std::string KAVStillEnding(const Kiv::File::Path& databasePath, int32_t processId);
// The line a start prints once it has waited a while for that daemon.
std::string KAVWaitingForDaemon(const Kiv::File::Path& databasePath, int32_t processId);
// The stamp of the database's start failure file (StartFailureStamp), taken before a launch.
std::string KAVStartFailureStamp(const Kiv::File::Path& databasePath);
