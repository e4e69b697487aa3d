// The refiling of a table whose records were filed by an older category rule (the raw
// class code, before the kind tables gave the category): each record's category is read
// again from its config, once, when such a table is loaded; the table then saved names the
// current rule, so later starts read no config.
#include "daemon/assets/asset_category.h"
#include "daemon/assets/asset_table.h"
#include "daemon/assets/folder_config.h"

void AssetTable::RefileCategoriesLocked() {
    for (AssetRecord& record : records_) {
        const ACSChunkRef config = LoadFolderConfig(FolderOf(record, false));
        // An unreadable config keeps the category the table held.
        if (!config.IsNull()) record.category = AssetCategory(config);
    }
}
