// Folder names and trash moves of the asset table.
#include "daemon/folders/asset_table_names.h"

#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/trash_policy.h"

namespace fs = std::filesystem;

// kAnywhere has no folder of its own and leaves the switch to return null, as does any value
// outside the enum.
const char* PlaceFolder(SetAsidePlace place) {
    switch (place) {
    case SetAsidePlace::kLocal:
        return kLocal;
    case SetAsidePlace::kEditing:
        return kEditing;
    case SetAsidePlace::kTrash:
        return kTrash;
    case SetAsidePlace::kAnywhere:
        break;
    }
    return nullptr;
}

bool IsPlainFolderName(const std::string& name) {
    // The zero-byte test matters because a std::string can hold one that a C path call would cut
    // short at that byte.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// A KUID with userId 12, contentId 1 and version 0 gives "kuid_12_1_0".
std::string AssetFolderName(const KUID& kuid) {
    return "kuid_" + std::to_string(kuid.userId) + "_" + std::to_string(kuid.contentId) + "_" +
           std::to_string(kuid.version);
}

fs::path WithEnding(fs::path path, const char* ending) {
    path += ending;
    return path;
}

// A name equal to the ending is kept whole, so stripping never yields an empty name: with
// "-edited", "a-edited" gives "a" but "-edited" stays.
std::string WithoutEnding(const std::string& name, const char* ending) {
    const std::string_view end(ending);
    if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return name;
    return name.substr(0, name.size() - end.size());
}

std::string EditsTrashName(const std::string& folderName) {
    return folderName + "-edited";
}

std::string TableFailure(const std::string& cause) {
    return "Cannot save the asset table: " + cause + ".";
}

std::string MissingFolderText(const fs::path& folder) {
    return "The asset's folder " + folder.string() + " is missing: repairdatabase mends the asset.";
}
