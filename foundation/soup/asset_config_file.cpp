// The rule of an asset's config file and its one reader (asset_config_file.h).
#include "foundation/soup/asset_config_file.h"

#include "engine/file.h"
#include "foundation/files/file_paths.h"
#include "foundation/soup/soup_file.h"

namespace {

// The folder with name added, when that file exists under base; else an empty path.
Kiv::File::Path ExistingFile(const Kiv::PString& base, const Kiv::File::Path& folder,
                             const char* name) {
    // The returned path stays relative to base; only the existence check joins it to base, so
    // callers can hand the result back to LoadAssetConfigFile with the same base.
    Kiv::File::Path file = folder;
    file.AddPath(name);
    if (Kiv::File::Exists(PathUnder(base, file).c_str()).IsOk()) return file;
    return Kiv::File::Path();
}

} // namespace

Kiv::File::Path AssetConfigFile(const Kiv::PString& base, const Kiv::File::Path& folder) {
    // The text form is looked for only when no config.chump exists, so a config.chump that later
    // fails to load is still the one chosen.
    Kiv::File::Path file = ExistingFile(base, folder, kAssetConfigBinary);
    if (file.IsEmpty()) file = ExistingFile(base, folder, kAssetConfigText);
    return file;
}

bool LoadAssetConfigFile(const Kiv::PString& base, const Kiv::File::Path& file, ACSChunkRef& out,
                         SoupFileStatus* status) {
    // Released up front so that every failing path below leaves out null rather than holding a
    // soup from an earlier call.
    out.Release();
    const SoupFileStatus found =
        file.IsEmpty()
            ? SoupFileStatus::NotOpened
            : LoadSoupFile(out, base.c_str(), file.c_str(), nullptr, UnmarkedText::UTF8WhenValid);
    if (status) *status = found;
    if (found == SoupFileStatus::Loaded) return true;
    // Any status other than Loaded, even one where the load left something in out, gives a null
    // out.
    out.Release();
    return false;
}

bool LoadAssetConfig(const Kiv::PString& base, const Kiv::File::Path& folder, ACSChunkRef& out,
                     Kiv::File::Path* file) {
    const Kiv::File::Path chosen = AssetConfigFile(base, folder);
    if (file) *file = chosen;
    // The load's status is not passed on here; a caller that needs it calls AssetConfigFile and
    // LoadAssetConfigFile itself.
    return LoadAssetConfigFile(base, chosen, out);
}
