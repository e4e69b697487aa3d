// The keywords a record's config gave before the record takes another, which the one keyword
// rule (keyword_rule.h) compares the new config's with. The record keeps them from the config
// it last took; a record an earlier table kept without them reads them from its installed
// folder, as that folder's config is the one it took, until it takes a config of its own.
#include "daemon/assets/asset_table.h"
#include "daemon/assets/folder_config.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/store/soup_text.h"

// Of an asset that only exists in editing, none: it was created with a stub config that gives
// no keywords. Without a folder that reads (one missing, a store put back from a backup), they
// are not known, and the rule keeps the record's keywords.
std::optional<std::string> AssetTable::ConfigKeywordsLocked(const AssetRecord& record) const {
    if (record.configKeywords) return record.configKeywords;
    if (record.location.empty()) return std::string();
    const ACSChunkRef config = LoadFolderConfig(FolderOf(record, false));
    if (config.IsNull()) return std::nullopt;
    return SoupText(config, kKeywordTag);
}
