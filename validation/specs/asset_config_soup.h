// LoadAssetConfigSoup: an asset's config read from its folder, "config.chump" when the
// folder holds one, else "config.txt" (the one rule of foundation/soup/asset_config_file.h),
// while the location's resource database is held. The spec manager makes specs from it and
// the install commands read configs with it.
#pragma once

#include "engine/file_path.h"
#include "engine/pstring.h"
#include "foundation/soup/chunk_ref.h"

// location is an asset folder name relative to the installation folder (empty: none).
// False, out null, when the folder holds neither file or the one it holds reads as no soup.
bool LoadAssetConfigSoup(const Kiv::PString& location, const Kiv::File::Path& folder,
                         ACSChunkRef& out);
