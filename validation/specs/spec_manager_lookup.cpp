// SpecManager: making specs (by factory, from a folder) and finding the spec of a KUID
// through the daemon, with the remembered answers that spare later daemon round trips.
#include "validation/specs/spec_manager.h"

#include "link/kav/kav_client.h"
#include "validation/specs/asset_config_soup.h"
#include "validation/specs/gizmorix_spec.h"
#include "validation/specs/kodrin_base_spec.h"
#include "validation/specs/spec_factory.h"

// Returns the first registered factory whose name matches kind ignoring case, in the order of
// factories_; with no match it returns defaultFactory_, and if that is null CreateSpec builds a
// Kodrin base spec instead.
GZSpecFactory* SpecManager::FactoryFor(const Kiv::PString& kind) {
    for (GZSpecFactory* factory : factories_) {
        if (factory->GetName().EqualsIgnoreCase(kind)) return factory;
    }
    return defaultFactory_;
}

GizmorixSpec* SpecManager::CreateSpec(const Kiv::PString& location, const Kiv::String& basePath,
                                      const Kiv::String& folderName, const ACSChunkRef& config,
                                      const KUID& kuid) {
    std::lock_guard hold(lock_);
    const Kiv::PString kind = config.GetNamedTag(Kiv::PString("kind")).ToPString();
    GZSpecFactory* factory = FactoryFor(kind);
    GizmorixSpec* spec = factory != nullptr
                             ? factory->Create(location, basePath, folderName, kuid, config)
                             : NewKodrinBaseSpec(location, basePath, folderName, kuid, config);
    if (spec == nullptr) return nullptr;
    // The new spec is registered and given one use, so the caller owns that use and must Release
    // it when it drops the spec.
    RegisterSpec(spec);
    spec->AddUse();
    return spec;
}

GizmorixSpec* SpecManager::CreateSpecFromFolder(const KUID& kuid, const Kiv::PString& location,
                                                const Kiv::File::Path& folderPath,
                                                SpecPredicate predicate, bool keepUnloaded) {
    std::lock_guard hold(lock_);
    ACSChunkRef config;
    // A config that fails to load or has no tags gives no spec.
    if (!LoadAssetConfigSoup(location, folderPath, config) || config.CountTags() == 0)
        return nullptr;
    // Splits folderPath into its parent path and last component, e.g. a/b/asset/ gives base a/b
    // and folder name asset.
    Kiv::File::Path basePath(folderPath);
    basePath.DelSlash();
    const Kiv::String folderName = basePath.GetFileName();
    basePath.DelName(false);
    basePath.DelSlash();
    GizmorixSpec* spec =
        CreateSpec(location, Kiv::String(basePath.View()), folderName, config, kuid);
    if (spec == nullptr) return nullptr;
    // A rejected spec gives back the use added in CreateSpec.
    if (predicate != nullptr && !predicate(spec)) {
        spec->Release();
        return nullptr;
    }
    // GetSpecForKUID asks for an unloaded spec so that LoadedOrMiss does the loading and remembers
    // the outcome.
    if (keepUnloaded) return spec;
    spec->EnsureLoaded();
    if (spec->IsValidFlagSet() && !spec->IsNullKUID()) return spec;
    spec->Release();
    return nullptr;
}

// memo_ maps an asked KUID to its resolved KUID, with a null KUID marking a known miss; a
// remembered answer spares the ResolveKUID round trip, and a remembered miss also spares the
// locate.
GizmorixSpec* SpecManager::GetSpecForKUID(const KUID& asked, SpecPredicate predicate, bool locate) {
    if (asked.IsNull()) return nullptr;
    KUID kuid;
    if (Recall(asked, kuid)) {
        if (kuid.IsNull()) return nullptr;
    } else {
        kuid = KAVClient::ResolveKUID(asked);
    }
    if (GizmorixSpec* spec = FindSpec(kuid)) {
        // FindSpec's result is released on rejection, so it is treated as a counted use.
        if (predicate != nullptr && !predicate(spec)) {
            spec->Release();
            // The resolved KUID, not a miss, is remembered here, since the spec exists and another
            // predicate may accept it.
            Remember(asked, kuid);
            return nullptr;
        }
        return LoadedOrMiss(asked, spec);
    }
    Kiv::PString location;
    Kiv::File::Path path;
    KAVClient::LocateAsset(kuid, locate, location, path);
    // No folder for the KUID is remembered as a miss.
    if (path.IsEmpty()) {
        Remember(asked, KUID::Null());
        return nullptr;
    }
    GizmorixSpec* spec = CreateSpecFromFolder(kuid, location, path, predicate, true);
    // A predicate rejection inside CreateSpecFromFolder returns null without remembering anything.
    return spec != nullptr ? LoadedOrMiss(asked, spec) : nullptr;
}

// Loads a counted spec; a valid one is remembered and returned, an invalid one released
// and remembered as a miss (also when it was just made from its folder, so a broken asset
// is not located again on every ask).
GizmorixSpec* SpecManager::LoadedOrMiss(const KUID& asked, GizmorixSpec* spec) {
    spec->EnsureLoaded();
    if (spec->IsValidFlagSet() && !spec->IsNullKUID()) {
        Remember(asked, spec->GetKUID());
        return spec;
    }
    spec->Release();
    Remember(asked, KUID::Null());
    return nullptr;
}

bool SpecManager::Recall(const KUID& asked, KUID& stored) {
    // memoLock_ is separate from lock_, so memo reads and writes do not wait on spec creation.
    std::lock_guard hold(memoLock_);
    const auto found = memo_.find(asked);
    if (found == memo_.end()) return false;
    stored = found->second;
    return true;
}

void SpecManager::Remember(const KUID& asked, const KUID& stored) {
    std::lock_guard hold(memoLock_);
    // Overwrites any earlier answer for asked.
    memo_[asked] = stored;
}
