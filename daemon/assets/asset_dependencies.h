// AssetDependencies: what the asset table needs to compute the flags that depend on other
// assets (missing dependencies, faulty dependencies). It keeps each asset's dependency
// list, whether it is installed and faulty, and a reverse index from a dependency's author
// and item number to the assets that list it, so a change of one asset reaches exactly the
// assets it can affect: no walk of the whole table. A dependency on version v of an item is
// met by the newest installed version of that item when that version is v or later (the
// two-number form is version 0, so any installed version meets it); rules in README.md.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "daemon/store/asset_flags.h"
#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

struct AssetRecord;

class AssetDependencies {
  public:
    // Takes the asset's facts as the record holds them now, replacing earlier ones.
    void Put(const AssetRecord& record);
    void Remove(const KUID& kuid);
    // The assets whose computed flags a change of kuid can alter: itself and the assets that
    // list any version of it.
    std::vector<KUID> Affected(const KUID& kuid) const;
    // The computed bits of the asset's second flag byte; 0 for an asset not known here.
    uint8_t ComputedFlags(const KUID& kuid) const;

  private:
    using Item = std::pair<int32_t, int32_t>; // author and item number: every version
    struct Facts {
        bool installed = false;
        bool faulty = false;
        std::vector<KUID> dependencies;
    };

    static Item ItemOf(const KUID& kuid) { return {kuid.userId, kuid.contentId}; }
    // The newest installed asset meeting the dependency; nullptr when none does.
    const Facts* Provider(const KUID& dependency) const;

    std::map<KUID, Facts> assets_;
    std::map<Item, std::set<KUID>> dependants_;
};

// One warning for each entry of the config's "kuid-table" that names no asset (a text that
// is not a KUID, the null KUID), saying that it is not taken as a dependency (an install
// or commit reports them).
std::vector<std::string> UnreadableDependencies(const ACSChunkRef& config);
