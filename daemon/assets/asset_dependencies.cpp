// The dependency facts of the asset table and the flags computed from them. Every step
// costs the size of one asset's dependency list and of the list of assets that depend on
// one item, whatever the size of the table.
#include "daemon/assets/asset_dependencies.h"

#include "daemon/assets/asset_table.h"

void AssetDependencies::Put(const AssetRecord& record) {
    Remove(record.kuid);
    Facts facts;
    facts.installed = (record.flags[0] & kFlagInstalled) != 0;
    facts.faulty = (record.flags[1] & kFlagFaulty) != 0;
    for (const KUID& dependency : record.dependencies) {
        // An asset that lists itself needs nothing more than itself.
        if (dependency.IsNull() || dependency == record.kuid) continue;
        facts.dependencies.push_back(dependency);
        dependants_[ItemOf(dependency)].insert(record.kuid);
    }
    assets_[record.kuid] = std::move(facts);
}

void AssetDependencies::Remove(const KUID& kuid) {
    auto found = assets_.find(kuid);
    if (found == assets_.end()) return;
    for (const KUID& dependency : found->second.dependencies) {
        auto listed = dependants_.find(ItemOf(dependency));
        if (listed == dependants_.end()) continue;
        listed->second.erase(kuid);
        if (listed->second.empty()) dependants_.erase(listed);
    }
    assets_.erase(found);
}

std::vector<KUID> AssetDependencies::Affected(const KUID& kuid) const {
    std::vector<KUID> affected{kuid};
    auto listed = dependants_.find(ItemOf(kuid));
    if (listed == dependants_.end()) return affected;
    for (const KUID& dependant : listed->second) {
        if (dependant != kuid) affected.push_back(dependant);
    }
    return affected;
}

// The versions of one item lie together in KUID order (author, item, version), at most
// 128 of them, searched from the newest down.
const AssetDependencies::Facts* AssetDependencies::Provider(const KUID& dependency) const {
    const KUID newest(dependency.userId, dependency.contentId, KUID::kMaxVersion);
    for (auto at = assets_.upper_bound(newest); at != assets_.begin();) {
        --at;
        const KUID& kuid = at->first;
        if (ItemOf(kuid) != ItemOf(dependency)) return nullptr;
        if (static_cast<uint32_t>(kuid.version) < static_cast<uint32_t>(dependency.version)) {
            return nullptr;
        }
        if (at->second.installed) return &at->second;
    }
    return nullptr;
}

uint8_t AssetDependencies::ComputedFlags(const KUID& kuid) const {
    auto found = assets_.find(kuid);
    if (found == assets_.end()) return 0;
    uint8_t flags = 0;
    for (const KUID& dependency : found->second.dependencies) {
        const Facts* provider = Provider(dependency);
        if (!provider) {
            flags |= kFlagMissingDependencies;
        } else if (provider->faulty) {
            flags |= kFlagFaultyDependencies;
        }
    }
    return flags;
}

std::vector<std::string> UnreadableDependencies(const ACSChunkRef& config) {
    std::vector<std::string> unreadable;
    const ACSChunkRef table = config.GetNamedSoup(Kiv::PString("kuid-table"));
    for (int32_t i = 0; i < table.CountTags(); ++i) {
        const Kiv::PString name = table.GetIndexedTagName(i);
        if (!table.GetNamedTagAsKUID(name, KUID::Null()).IsNull()) continue;
        // A text that is not a KUID reads as the null KUID's tag "<NULL>".
        const std::string value(table.GetNamedTag(name).View());
        const std::string shown = value.empty() ? "" : " (" + value + ")";
        unreadable.push_back("The kuid-table entry \"" + std::string(name.View()) + "\"" + shown +
                             " names no asset: it is not taken as a dependency.");
    }
    return unreadable;
}
