// The asset database's own files, which no file a user names may be. A database lives in
// an installation's UserData; its own files there are the daemon's, every name that begins
// "kavtable." or "kavdaemon." (the store with its log, index and journal, the copies a
// start or a change makes of it, the lock, the holder, the start log, the failure note), and
// all that lies below "local" (the installed assets), "trash" (what an undo needs) and
// "installing" (the daemon's staging copies). "editing" stays the user's: an edit copy is
// where assets are made. The running database's folder belongs to the user-data layer
// above, which sets it at start-up (SetAssetDatabaseFolder, from
// KAVUserData::SetInstallPath); every other installation's UserData is known by what it
// holds, the store beside the daemon's lock, and guarded as the running one is wherever a
// path leads into it. Files and folders are compared by what they are (file_identity.h), so
// a link, a linked folder above, a second mount or a second name (a hard link) reaches them
// as the plain path does.
#pragma once

#include <filesystem>
#include <string>

// The name of the database's store in UserData, the file by which, beside the daemon's lock
// (foundation/ipc/database_lock.h), a folder is known as an installation's UserData.
inline constexpr const char* kAssetStoreName = "kavtable.db";

// The running database's folder (UserData); empty: none.
void SetAssetDatabaseFolder(const std::filesystem::path& folder);

// False, with the refusal in error, when reached is one of the own files of the running
// database or of an installation whose UserData holds it. given is the path as the user
// named it; reached the file it leads to once the links at its end are followed, which may
// not exist yet.
[[nodiscard]] bool IsNotTheDatabasesOwn(const std::filesystem::path& given,
                                        const std::filesystem::path& reached, std::string& error);

// False, with the refusal in error, when a command that writes below the folder would write
// in a database's own folders: the folder lies in one of them or holds one of them. They are
// the running database's and those of every installation's UserData that is the folder or
// holds it.
[[nodiscard]] bool IsApartFromTheDatabase(const std::filesystem::path& folder, std::string& error);
