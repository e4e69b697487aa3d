// LoadAssetConfigSoup: an asset's config read from its folder by the one config rule
// (foundation/soup/asset_config_file.h), while the location's resource database is held.
#include "validation/specs/asset_config_soup.h"

#include "content3d/resource_database.h"
#include "foundation/soup/asset_config_file.h"
#include "link/kav/kav_user_data.h"

namespace {

// The folder the location's database is based on: the one that holds the location.
Kiv::File::Path DatabaseBaseOf(const Kiv::PString& location) {
    Kiv::File::Path base = KAVUserData::GetLocationFolder(location);
    base.DelSlash();
    base.DelName(false);
    return base;
}

} // namespace

bool LoadAssetConfigSoup(const Kiv::PString& location, const Kiv::File::Path& folder,
                         ACSChunkRef& out) {
    out.Release();
    KodrinResourceDatabase* database = nullptr;
    if (!location.IsEmpty()) {
        database = KodrinResourceDatabase::Open(location, DatabaseBaseOf(location).c_str());
        if (!database) return false;
    }
    const bool loaded = LoadAssetConfig(Kiv::PString(), folder, out);
    KodrinResourceDatabase::Release(database);
    return loaded;
}
