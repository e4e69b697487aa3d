// Containment of a file in a folder with links resolved, names that climb, and the fence
// that keeps a resource database's reads inside one asset folder, over a real tree with a
// file and a folder outside the asset and links to both.
#include "engine/path_fence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/file.h"
#include "engine/resource_database.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Kiv::PathFence::Climbs;
using Kiv::PathFence::LiesInside;

// location/asset holds its own files and links out to outside/; location/other is another
// asset beside it.
class PathFenceTest : public testing::Test {
  protected:
    void SetUp() override {
        temp.MakeFolder("location/asset/sub");
        temp.MakeFolder("location/other");
        temp.MakeFolder("outside");
        temp.WriteFile("location/asset/mesh.im", "in");
        temp.WriteFile("location/asset/sub/part.im", "in");
        temp.WriteFile("location/other/mesh.im", "beside");
        temp.WriteFile("outside/p.im", "out");
        fs::create_symlink(temp.Path("outside/p.im"), temp.Path("location/asset/file_link.im"));
        fs::create_directory_symlink(temp.Path("outside"), temp.Path("location/asset/folder_link"));
        fs::create_symlink(temp.Path("location/asset/mesh.im"),
                           temp.Path("location/asset/sub/inner_link.im"));
        fs::create_directory_symlink(temp.Path("location/asset"), temp.Path("asset_link"));
    }

    TempFolder temp;
};

TEST_F(PathFenceTest, AFileLiesInsideOnlyWhenItsResolvedPathDoes) {
    const std::string asset = temp.Path("location/asset");
    const struct {
        const char* file; // below the asset folder as written
        bool inside;
    } cases[] = {
        {"mesh.im", true},
        {"sub/part.im", true},
        {"sub\\part.im", true},
        {"sub/../mesh.im", true},
        {"sub/inner_link.im", true}, // a link that stays inside
        {"missing.im", true},        // would be made inside
        {"sub/missing/deeper.im", true},
        {"MESH.IM", true},           // found ignoring case, as the file layer does
        {"../other/mesh.im", false}, // another asset
        {"../../outside/p.im", false},
        {"file_link.im", false},     // a link to a file outside
        {"folder_link/p.im", false}, // through a link to a folder outside
        {"folder_link/missing.im", false},
        {"missing/../../outside/p.im", false}, // ".." after a missing component
        {"", false},                           // the folder itself
        {".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiesInside(asset, asset + "/" + c.file), c.inside) << c.file;
    EXPECT_TRUE(LiesInside(temp.Path("asset_link"), temp.Path("asset_link/mesh.im")))
        << "a folder reached through a link holds its own files";
    EXPECT_FALSE(LiesInside(temp.Path("nowhere"), temp.Path("nowhere/mesh.im")))
        << "a folder that does not exist holds nothing";
}

TEST(PathFenceClimbs, ANameClimbsWhenAbsoluteOrWithADotDotComponent) {
    const struct {
        const char* name;
        bool climbs;
    } cases[] = {
        {"a.gs", false},
        {"sub/a.gs", false},
        {"..a/b..", false},
        {"a/./b", false},
        {"../a.gs", true},
        {"sub/../../a.gs", true},
        {"sub\\..\\..\\a.gs", true},
        {"/abs/a.gs", true},
        {"\\abs\\a.gs", true},
        {"..", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Climbs(c.name), c.climbs) << c.name;
}

TEST_F(PathFenceTest, UnderAFenceADatabaseFindsOnlyTheAssetsOwnFiles) {
    ASSERT_TRUE(Kiv::File::Subst("kivfencelocation", temp.Path("location/").c_str()));
    Kiv::ResourceDatabase database(Kiv::PString("kivfencelocation"));
    const std::vector<const char*> own = {"asset/mesh.im", "asset/sub/inner_link.im"};
    const std::vector<const char*> foreign = {"asset/file_link.im", "asset/folder_link/p.im",
                                              "asset/../../outside/p.im", "other/mesh.im"};
    {
        const Kiv::PathFence::Fence fence(temp.Path("location"), temp.Path("location/asset"));
        for (const char* name : own)
            EXPECT_TRUE(database.Exists(name)) << name;
        std::vector<uint8_t> bytes;
        for (const char* name : foreign) {
            EXPECT_FALSE(database.Exists(name)) << name;
            EXPECT_FALSE(database.ReadFile(name, bytes)) << name;
        }
        EXPECT_TRUE(Kiv::PathFence::Allows(temp.Path("outside/p.im")))
            << "reads outside the fenced area are not the fence's business";
    }
    for (const char* name : foreign)
        EXPECT_TRUE(database.Exists(name)) << "no fence: " << name;
    Kiv::File::Subst("kivfencelocation");
}

} // namespace
