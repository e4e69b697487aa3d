// The names the asset table gives its folders and files, and the small steps its changes
// share: folder names made from a KUID, a free name in the trash, and the sentence that
// reports a table file that could not be saved.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/kuid/kuid.h"

inline constexpr const char* kLocal = "local";
inline constexpr const char* kEditing = "editing";
inline constexpr const char* kTrash = "trash";
inline constexpr const char* kTableFileName = "kavtable.txt";
inline constexpr const char* kTableJournalName = "kavtable.changes";
// The table and its journal hold the settings, the online account's password among them:
// only their owner may read them.
inline constexpr unsigned kTableFileMode = 0600;

// The folder name of a new asset: its KUID's numbers ("kuid_12_1_0").
std::string AssetFolderName(const KUID& kuid);

// Moves folder into a free name of the trash made from name ("name", else "name.2" and on),
// then deletes the older copies of name there (daemon/trash_policy.h); kept: where it went.
// False with the cause in error, and nothing deleted.
bool MoveToTrash(const std::filesystem::path& folder, const std::filesystem::path& trash,
                 const std::string& name, std::filesystem::path& kept, std::string& error);

// The trash name of the edits of the folder name: "<name>-edited", a family of its own, so
// an edit copy set aside never pushes the asset's last installed copy out of the trash.
std::string EditsTrashName(const std::string& folderName);

// "Cannot save the asset table: <cause>."
std::string TableFailure(const std::string& cause);
