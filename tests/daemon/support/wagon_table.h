// The installation of the asset table's repair tests: <kuid:12:1> installed in
// "local/wagon", whose notes file holds "one", and the file work the cases do under its
// UserData.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "daemon/assets/asset_table.h"
#include "daemon/assets/asset_table_seed.h"
#include "daemon/server/daemon_script.h"
#include "engine/temp_folder.h"

namespace daemon_test {

// The installed asset: <kuid:12:1> in "local/wagon", whose notes file holds "one", its
// config's tags after the kuid given (one a line, in the config text form).
inline std::string WagonSeed(const std::string& tags) {
    return R"(assets
{
  0
  {
    folder "wagon"
    config
    {
      kuid <kuid:12:1>
)" + tags + R"(
    }
    files
    {
      0 { name "notes.txt" text "one" }
    }
  }
}
)";
}

inline const KUID kWagon(12, 1, 0);

// An installation whose table holds the wagon, and the file work the cases do under its
// UserData.
struct WagonTable {
    // tags: more tags of the wagon's config, as WagonSeed takes them.
    explicit WagonTable(const std::string& tags = "") {
        std::string error;
        EXPECT_TRUE(table.Open(error)) << error;
        folder.WriteFile("script.txt", WagonSeed(tags));
        DaemonScript script;
        EXPECT_TRUE(LoadDaemonScript(folder.Path("script.txt"), script, error)) << error;
        EXPECT_TRUE(SeedAssetTable(table, script.seed, error)) << error;
    }

    static std::string UserData(const std::string& relative) { return "inst/UserData/" + relative; }
    // A folder under UserData holding notes.txt and, unless kuid is "-", a config naming it.
    void MakeCopy(const std::string& relative, const std::string& notes,
                  const std::string& kuid) const {
        folder.MakeFolder(UserData(relative));
        folder.WriteFile(UserData(relative + "/notes.txt"), notes);
        if (kuid != "-")
            folder.WriteFile(UserData(relative + "/config.txt"), "kuid " + kuid + "\n");
    }
    std::string Notes(const std::string& relative) const {
        return folder.ReadFile(UserData(relative + "/notes.txt"));
    }
    bool Exists(const std::string& relative) const { return folder.Exists(UserData(relative)); }
    void Remove(const std::string& relative) const {
        std::filesystem::remove_all(folder.Path(UserData(relative)));
    }
    void Rename(const std::string& from, const std::string& to) const {
        std::filesystem::rename(folder.Path(UserData(from)), folder.Path(UserData(to)));
    }

    TempFolder folder;
    AssetTable table{folder.Path("inst")};
};

} // namespace daemon_test
