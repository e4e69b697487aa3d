// What `closekavdaemon` (KAVClient::CloseDaemon) looks at besides the link, and what it says
// when it cannot say OK. OK means three things at once: the daemon the close request went to
// has ended, its log is folded into the store, and no daemon holds the database. The looks
// read the database's lock and holder files (foundation/ipc/database_lock.h), the processes
// of this user (/proc) and the store's log beside the store. Every piece of advice given here
// works as printed: a daemon ended by a kill loses nothing, and the next closekavdaemon starts
// a daemon, which takes the log in, and closes it, which folds the log.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_path.h"

// The process of the daemon that serves the database on port: the holder of the database's
// lock when its holder file names that port, or names none (it has published the port in
// its discovery block and is about to write it there, or has withdrawn it as it ends), or
// does not read (the lock file names the holder then); 0 otherwise. Only the holder of the
// lock serves the database.
int32_t KAVLinkDaemon(const Kiv::File::Path& databasePath, int32_t port);
// A live process of the installation, other than daemonId and this process, that holds the
// database or may take it: a process of the installation's daemon program (bin/kavdaemon, as
// its process's executable), which another command launched and which takes the database or
// gives up on it within moments; else a process of the installation's tool (KodrinUtil)
// running a command other than the command host or another close, which launches a daemon
// in its start-up when none serves. processId 0: none.
struct KAVTaker {
    int32_t processId = 0;
    std::string command; // the tool's command word; empty for a daemon
};
KAVTaker KAVOtherTaker(const Kiv::File::Path& databasePath, int32_t daemonId);
// Whether the store's log ("kavtable.db-wal" beside the store "kavtable.db", named in
// foundation/files/database_files.h) is there and not empty: a daemon's end folds it into the store
// and removes it, so one left holds changes the store file lacks.
bool KAVStoreLogLeft(const Kiv::File::Path& databasePath);

// Why `closekavdaemon` fails. processId 0 or less: the process is not known.
// The daemon closed has not answered the close request within the close's wait and holds
// the database (holderId, when it is not known itself).
std::string KAVCloseUnanswered(const Kiv::File::Path& databasePath, int32_t processId);
// The daemon closed has ended (endedId), but another command's daemon (otherId; -1: one that
// has not said who it is yet) now holds the database, or, when holds is false, is taking it.
std::string KAVHeldByAnotherCommand(const Kiv::File::Path& databasePath, int32_t endedId,
                                    int32_t otherId, bool holds);
// The daemon closed has ended (endedId), but another command of the tool (taker) still runs
// after as long as the close waits, and may start a daemon that takes the database.
std::string KAVCommandStillRunning(const Kiv::File::Path& databasePath, int32_t endedId,
                                   const KAVTaker& taker);
// The daemon closed (endedId) ended without folding its log into the store, and the daemon
// started to fold it did not: outcome says what became of it ("could not start: ...", or
// empty when it served and ended without folding the log either).
std::string KAVLogNotFolded(const Kiv::File::Path& databasePath, int32_t endedId,
                            const std::string& outcome);
