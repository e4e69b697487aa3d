// Location and file tests of the asset being validated.
#include "validation/darodi/asset_files.h"

#include <string>

#include "engine/file.h"
#include "engine/path_fence.h"
#include "foundation/files/file_paths.h"
#include "link/kav/kav_user_data.h"
#include "validation/darodi/data_manager.h"

namespace DAROdi {

// An empty location is never packed. The trailing slash is removed so that a folder "x/" is tested
// as the file "x.ka".
bool IsPackedLocation(const Kiv::PString& location) {
    if (location.IsEmpty()) return false;
    Kiv::File::Path folder = KAVUserData::GetLocationFolder(location);
    folder.DelSlash();
    const std::string archive = std::string(folder.View()) + ".ka";
    return static_cast<bool>(Kiv::File::Exists(archive.c_str()));
}

// Joined to the asset path alone, not to the location folder, so the result is relative to the
// location's folder.
Kiv::File::Path AssetFilePath(const char* relative) {
    Kiv::File::Path path = DataManager::Instance().GetAssetPath();
    path.AddPath(relative);
    return path;
}

Kiv::File::Path AssetFolderOnDisk() {
    const DataManager& manager = DataManager::Instance();
    Kiv::File::Path folder = KAVUserData::GetLocationFolder(manager.GetAssetLocation());
    folder.AddPath(manager.GetAssetPath().c_str());
    return folder;
}

// The join alone does not keep the file inside the folder. `PathFence` resolves ".." and links, so
// "../other" gives false.
bool LiesInAssetFolder(const Kiv::PString& relative) {
    const Kiv::File::Path folder = AssetFolderOnDisk();
    Kiv::File::Path file = folder;
    file.AddPath(relative.c_str());
    return Kiv::PathFence::LiesInside(folder.View(), file.View());
}

// The file is joined to the location folder, not the asset folder, so relative must already begin
// with the asset path; both the existence test and the fence check must pass.
bool AssetFileExists(const Kiv::File::Path& relative) {
    const DataManager& manager = DataManager::Instance();
    Kiv::File::Path file = KAVUserData::GetLocationFolder(manager.GetAssetLocation());
    file.AddPath(relative.c_str());
    return FileExistsUnder(manager.GetAssetLocation(), relative) &&
           Kiv::PathFence::LiesInside(AssetFolderOnDisk().View(), file.View());
}

} // namespace DAROdi
