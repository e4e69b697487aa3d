// The asset database's own files, which no file a user names may be. The database lives in
// the installation's UserData; its own files there are the daemon's, every name that begins
// "kavtable." or "kavdaemon." (the store with its log, index and journal, the copies a
// start or a change makes of it, the lock, the holder, the start log, the failure note), and
// all that lies below "local" (the installed assets), "trash" (what an undo needs) and
// "installing" (the daemon's staging copies). "editing" stays the user's: an edit copy is
// where assets are made. The folder belongs to the user-data layer above, which sets it at
// start-up (SetAssetDatabaseFolder, from KAVUserData::SetInstallPath); until then nothing is
// the database's. Files and folders are compared by what they are (file_identity.h), so a
// link, a linked folder above, a second mount or a second name (a hard link) reaches them as
// the plain path does.
#pragma once

#include <filesystem>
#include <string>

// The database's folder (UserData); empty: none.
void SetAssetDatabaseFolder(const std::filesystem::path& folder);

// False, with the refusal in error, when reached is one of the database's own files. given
// is the path as the user named it; reached the file it leads to once the links at its end
// are followed, which may not exist yet.
[[nodiscard]] bool IsNotTheDatabasesOwn(const std::filesystem::path& given,
                                        const std::filesystem::path& reached, std::string& error);

// False, with the refusal in error, when a command that writes below the folder would write
// in the database's own folders: the folder lies in one of them or holds one of them.
[[nodiscard]] bool IsApartFromTheDatabase(const std::filesystem::path& folder, std::string& error);
