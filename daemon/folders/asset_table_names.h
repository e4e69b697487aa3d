// The names the asset table gives its folders and files, and the small steps its changes
// share: folder names made from a KUID (the endings of folders set aside are in
// daemon/folders/set_aside_endings.h, the trash's names in daemon/folders/trash_policy.h), and the
// sentences that report a table file that could not be saved and a folder that is missing.
#pragma once

#include <filesystem>
#include <string>

#include "daemon/folders/set_aside_endings.h"
#include "daemon/folders/trash_policy.h"
#include "foundation/kuid/kuid.h"

inline constexpr const char* kLocal = "local";
inline constexpr const char* kEditing = "editing";
inline constexpr const char* kTrash = "trash";
// The config tag of an asset's keywords, which the record keeps apart (the database may be
// given keywords of its own: importkeywords).
inline constexpr const char* kKeywordTag = "category-keyword";
// The text table and its journal of earlier daemons, read once into the table store.
inline constexpr const char* kTableFileName = "kavtable.txt";
inline constexpr const char* kTableJournalName = "kavtable.changes";

// The folder of UserData where folders set aside in place are made ("local"...); null for
// SetAsidePlace::kAnywhere.
const char* PlaceFolder(SetAsidePlace place);

// Whether name is the name of one folder in its place: not empty, not "." or "..", no
// separator ("/" or a backslash) and no zero byte. A name from a table, a seed or a folder step is
// used only when it is, so none leads a folder move outside UserData.
bool IsPlainFolderName(const std::string& name);

// The folder name of a new asset: its KUID's numbers ("kuid_12_1_0").
std::string AssetFolderName(const KUID& kuid);

// The path with ending appended to its last name.
std::filesystem::path WithEnding(std::filesystem::path path, const char* ending);
// The folder name without ending; the name itself when it does not end so.
std::string WithoutEnding(const std::string& name, const char* ending);

// The trash name of the edits of the folder name: "<name>-edited", a family of its own, so
// an edit copy set aside never pushes the asset's last installed copy out of the trash.
std::string EditsTrashName(const std::string& folderName);

// "Cannot save the asset table: <cause>."
std::string TableFailure(const std::string& cause);
// The refusal of a change whose asset's folder is missing, with the way out.
std::string MissingFolderText(const std::filesystem::path& folder);
