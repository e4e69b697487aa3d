// Taking the database of an installation for this daemon (foundation/ipc/database_lock.h).
// A holder that is passing frees the database within moments: one ending (its port
// withdrawn and not starting, as after `closekavdaemon`), or one caught between taking the
// lock and writing its holder file, or between removing that file and letting the lock go.
// The claim is tried again for a while before such a database counts as held (also when the
// lock went between the claim's try and its look at the holder), so a command run just
// after `closekavdaemon` gets a daemon instead of being told the database is held.
// A holder that is starting or serving is never waited for: the client waits for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/ipc/database_lock.h"

// How long a claim waits in all for a holder that is ending (folding its log into the store
// may take seconds), how long of that for a holder file that is missing (a window of
// moments at either end of a daemon's life), counted from the first look that finds it
// missing, and how often it looks again.
inline constexpr std::chrono::milliseconds kEndingHolderWait{10000};
inline constexpr std::chrono::milliseconds kMissingHolderFileWait{1000};
inline constexpr std::chrono::milliseconds kClaimRetry{50};

using ClaimPause = std::function<void(std::chrono::milliseconds)>;

// Takes the database in userData: kTaken; kHeld when another daemon holds it (not passing,
// or past the wait; HeldBy names it); kFailed with the reason in failure. pause stands
// between two tries (a sleep unless a test gives another).
DatabaseLock::Result ClaimDatabase(const std::filesystem::path& userData, DatabaseLock& lock,
                                   std::string& failure, const ClaimPause& pause = {});

// Who holds the database in userData instead, as its lock and holder files say.
std::string HeldBy(const std::filesystem::path& userData);
