// A closed asset table whose store holds one installed asset, "a" <kuid:1:1>, with keywords
// set: the store the tests of its files and of its refusals start from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "daemon/assets/asset_table.h"
#include "engine/temp_folder.h"

namespace daemon_test {

// The installation is the folder's "inst" unless named.
inline void MakeKeywordedTable(const TempFolder& folder, const std::string& installation = "inst") {
    folder.MakeFolder(installation + "/UserData/local/a");
    folder.WriteFile(installation + "/UserData/local/a/config.txt",
                     "kuid <kuid:1:1>\nkind \"scenery\"\nusername \"A\"\n");
    AssetTable table(folder.Path(installation));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    ASSERT_TRUE(table.SetKeywords(KUID(1, 1, 0), "coal;open", &error)) << error;
}

} // namespace daemon_test
