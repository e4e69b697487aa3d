// A database without a table (its damaged table moved aside) is rebuilt from its asset
// folders before the start-up repair: every installed asset stays installed with what its
// config says, every open edit stays open, a folder a killed change had set aside stands
// for its asset, and the repair then moves no folder of a rebuilt asset to the trash. What
// the start did is in UserData/kavdaemon.log.
#include <gtest/gtest.h>

#include <filesystem>

#include "daemon/assets/asset_table.h"
#include "daemon/store/asset_flags.h"
#include "engine/temp_folder.h"

namespace {

void Asset(const TempFolder& folder, const std::string& path, const std::string& config) {
    folder.MakeFolder("inst/UserData/" + path);
    folder.WriteFile("inst/UserData/" + path + "/config.txt", config);
}

std::string Config(const char* kuid, const char* name) {
    return std::string("kuid ") + kuid + "\nkind \"scenery\"\nusername \"" + name + "\"\n";
}

TEST(AssetTableRebuild, EveryFolderThatNamesAnAssetIsKeptWithItsRecord) {
    TempFolder folder;
    Asset(folder, "local/a",
          "kuid <kuid:1:1>\nkind \"traincar\"\nengine 1\nusername \"Loco\"\n"
          "kuid-table\n{\n  0 <kuid:1:2>\n}\n");
    Asset(folder, "local/b.replaced", Config("<kuid:1:2>", "Shed"));
    Asset(folder, "local/c", Config("<kuid:1:3>", "Hut"));
    Asset(folder, "local/c.replaced", Config("<kuid:1:3>", "Older hut"));
    Asset(folder, "local/d.moving", Config("<kuid:1:4>", "Half copied"));
    Asset(folder, "local/e", "kind \"scenery\"\n");
    folder.MakeFolder("inst/UserData/local/f");
    Asset(folder, "local/g", Config("<kuid:1:1>", "Another loco"));
    folder.WriteFile("inst/UserData/local/readme.txt", "not an asset");
    Asset(folder, "editing/a", Config("<kuid:1:1>", "Loco being edited"));
    Asset(folder, "editing/b.reverting", Config("<kuid:1:2>", "Shed being edited"));
    Asset(folder, "editing/h", Config("<kuid:1:8>", "Only in editing"));
    Asset(folder, "editing/x", Config("<kuid:1:3>", "Hut under another name"));

    AssetTable table(folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    const struct {
        KUID kuid;
        const char* location;
        const char* folder;
        bool editing;
        const char* name;
        const char* category;
    } expected[] = {
        {KUID(1, 1, 0), "local", "a", true, "Loco", "TR;TV;LOCO"},
        {KUID(1, 2, 0), "local", "b", true, "Shed", "SY;SCEN"},
        {KUID(1, 3, 0), "local", "c", false, "Hut", "SY;SCEN"},
        {KUID(1, 8, 0), "", "h", true, "Only in editing", "SY;SCEN"},
    };
    ASSERT_EQ(table.All().size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.folder);
        const std::optional<AssetRecord> record = table.Find(e.kuid);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->location, e.location);
        EXPECT_EQ(record->folder, e.folder);
        EXPECT_EQ(record->editing, e.editing);
        EXPECT_EQ(record->name, e.name);
        EXPECT_EQ(record->category, e.category);
        EXPECT_EQ((record->flags[0] & kFlagInstalled) != 0, e.location[0] != '\0');
        EXPECT_EQ((record->flags[1] & kFlagOpenForEdit) != 0, e.editing);
    }
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->dependencies, std::vector<KUID>{KUID(1, 2, 0)});
    EXPECT_EQ(table.Find(KUID(1, 1, 0))->flags[1] & kFlagMissingDependencies, 0);

    // The start-up repair puts the set-aside folders back and keeps in the trash only what
    // no rebuilt asset names.
    table.RecoverLocalFolders();
    table.RecoverEditingFolders();
    for (const char* kept :
         {"local/a", "local/b", "local/c", "editing/a", "editing/b", "editing/h"})
        EXPECT_TRUE(folder.Exists(std::string("inst/UserData/") + kept + "/config.txt")) << kept;
    for (const char* trashed : {"e", "f", "g", "readme.txt", "x-edited"}) {
        EXPECT_TRUE(folder.Exists(std::string("inst/UserData/trash/") + trashed + ".unadopted"))
            << trashed;
    }
    // A copy cut short is removed, never kept as a copy of its asset; a folder set aside that
    // stands for no asset is left where it is, never among the copies of its asset.
    EXPECT_FALSE(folder.Exists("inst/UserData/local/d.moving"));
    EXPECT_FALSE(folder.Exists("inst/UserData/trash/d.moving"));
    EXPECT_FALSE(folder.Exists("inst/UserData/trash/c"));
    EXPECT_EQ(folder.ReadFile("inst/UserData/local/c.replaced/config.txt"),
              Config("<kuid:1:3>", "Older hut"));

    const std::string log = folder.ReadFile("inst/UserData/kavdaemon.log");
    for (const std::string& line :
         {"no asset table: the records are rebuilt from the folders in " +
              folder.Path("inst/UserData/local") + " and " + folder.Path("inst/UserData/editing"),
          "<kuid:1:1> \"Loco\" rebuilt as installed from " + folder.Path("inst/UserData/local/a"),
          "<kuid:1:1> \"Loco\" open for editing again, from " +
              folder.Path("inst/UserData/editing/a"),
          folder.Path("inst/UserData/local/g") +
              " not rebuilt: the asset is installed from a; the start-up repair keeps it in the "
              "trash",
          folder.Path("inst/UserData/editing/x") +
              " not rebuilt: its asset is installed from c, and an edit copy has its folder's "
              "name; the start-up repair keeps it in the trash",
          folder.Path("inst/UserData/local/c.replaced") +
              " not rebuilt: it is a copy set aside; it is left where it is",
          folder.Path("inst/UserData/local/d.moving") +
              " not rebuilt: it is a copy cut short or a folder being removed; the start-up "
              "repair removes it",
          folder.Path("inst/UserData/local/e/config.txt") + " has no kuid"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace
