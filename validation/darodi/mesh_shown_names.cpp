// Paths as findings quote them (mesh_shown_names.h).
#include "validation/darodi/mesh_shown_names.h"

#include "engine/ascii.h"
#include "link/kav/kav_user_data.h"
#include "validation/darodi/data_manager.h"

namespace DAROdi {
namespace {

// Separators made "/", doubled and trailing ones dropped.
std::string Folded(std::string_view path) {
    std::string folded;
    for (char c : path) {
        const char d = c == '\\' ? '/' : c;
        if (d == '/' && !folded.empty() && folded.back() == '/') continue;
        folded += d;
    }
    while (folded.size() > 1 && folded.back() == '/')
        folded.pop_back();
    return folded;
}

// The rest of name after folder and a separator, ASCII case ignored; false when name does
// not lie below folder as written.
bool TakeBelow(const std::string& name, const std::string& folder, std::string& rest) {
    if (folder.empty() || name.size() <= folder.size() + 1 || name[folder.size()] != '/')
        return false;
    if (!Kiv::Ascii::EqualsIgnoreCase(std::string_view(name).substr(0, folder.size()), folder))
        return false;
    rest = name.substr(folder.size() + 1);
    return true;
}

} // namespace

std::string ShownPath(std::string_view name) {
    const DataManager& manager = DataManager::Instance();
    const std::string folded = Folded(name);
    const std::string asset = Folded(manager.GetAssetPath().View());
    if (asset.empty()) return folded;
    const std::string location(manager.GetAssetLocation().View());
    const std::string locationFolder =
        Folded(KAVUserData::GetLocationFolder(manager.GetAssetLocation()).View());
    std::string rest;
    for (const std::string& folder :
         {asset, location.empty() ? std::string() : location + "/" + asset,
          locationFolder.empty() ? std::string() : locationFolder + "/" + asset})
        if (TakeBelow(folded, folder, rest)) return rest;
    return folded;
}

} // namespace DAROdi
