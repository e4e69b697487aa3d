// Whether the asset database is served by a daemon that this client's IPC folder does not
// lead to: one started through another IPC folder (another KODRIN_IPC_DIR, or another
// XDG_RUNTIME_DIR) holds the database's lock, so no daemon launched from here may serve it.
// The client's start then fails at once with the text this gives, naming the holder, in
// place of ten seconds of attempts that can never succeed.
#pragma once

#include <string>

#include "engine/file_path.h"

// Empty when the database is free, when its holder publishes through this client's IPC
// folder, or when the holder has not said who it is yet (a daemon starting up, possibly
// the one just launched). Otherwise the sentence that says which daemon holds it.
std::string KAVForeignDatabaseHolder(const Kiv::File::Path& databasePath);
