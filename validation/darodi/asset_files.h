// Files of the asset being validated: whether its location is packed into a ".ka" archive
// (its assets are then not checked file by file), and whether a file exists below the
// asset's folder in its location. A file of the asset is one that lies inside its folder
// once every symbolic link is resolved (engine/path_fence.h): a climbing name or a link
// that leads out names none.
#pragma once

#include "engine/file_path.h"
#include "engine/pstring.h"

namespace DAROdi {

// A file named like the location's folder with ".ka" appended exists.
bool IsPackedLocation(const Kiv::PString& location);
// The file of that path (relative to the location's folder, as AssetFilePath makes it)
// exists in the asset's location and lies inside the asset's folder.
bool AssetFileExists(const Kiv::File::Path& relative);
// The asset's folder on disk: its location's folder joined with the asset path.
Kiv::File::Path AssetFolderOnDisk();
// Whether the file named relative to the asset's folder lies inside it.
bool LiesInAssetFolder(const Kiv::PString& relative);
// The path relative to the asset's folder, forward slashes made the engine's separators.
Kiv::File::Path AssetFilePath(const char* relative);

} // namespace DAROdi
