// Holds of assets whose archive is being made: a count per asset, so two archives of one
// asset at once each hold it until they are done.
#include "daemon/assets/asset_table.h"

std::optional<AssetRecord> AssetTable::HoldForArchive(const KUID& kuid) {
    std::lock_guard<std::mutex> hold(lock_);
    const AssetRecord* record = FindLocked(kuid);
    if (!record) return std::nullopt;
    ++archiving_[kuid];
    return *record;
}

void AssetTable::ReleaseArchiveHold(const KUID& kuid) {
    std::lock_guard<std::mutex> hold(lock_);
    auto held = archiving_.find(kuid);
    if (held == archiving_.end()) return;
    if (--held->second == 0) archiving_.erase(held);
}
