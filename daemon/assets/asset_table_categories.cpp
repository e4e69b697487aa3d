// The refiling of a table whose records were filed by an older category rule (the raw
// class code, before the kind tables gave the category): each record's category is read
// again from its config, once, when such a table is loaded; the table then saved names the
// current rule, so later starts read no config.
#include "daemon/assets/asset_category.h"
#include "daemon/assets/asset_table.h"
#include "daemon/assets/folder_config.h"

namespace fs = std::filesystem;

void AssetTable::RefileCategoriesLocked() {
    for (AssetRecord& record : records_) {
        std::string owed;
        const fs::path folder = ServedFolderLocked(record, false, owed);
        // An unreadable config, or a folder a step still owes, keeps the category the table
        // held.
        const ACSChunkRef config = folder.empty() ? ACSChunkRef() : LoadFolderConfig(folder);
        if (!config.IsNull()) record.category = AssetCategory(config);
    }
}
