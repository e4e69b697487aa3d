// The asset table's flags that depend on other assets and on validations: missing
// dependencies follow installs (in either order), deletions and commits of both sides and
// the version rule of dependencies; the faulty flag follows validations of the asset's own
// folder and is kept in the table file; faulty dependencies follow the dependency's flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "daemon/assets/asset_table.h"
#include "engine/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kMissing = 0x08;
constexpr uint8_t kFaulty = 0x02;
constexpr uint8_t kFaultyDependency = 0x10;

// A config naming the asset and listing the dependencies (their tag texts) in its kuid-table.
std::string Config(const std::string& kuid, const std::vector<std::string>& dependencies = {}) {
    std::string text = "kuid " + kuid + "\nusername \"asset\"\nkuid-table\n{\n";
    for (size_t i = 0; i < dependencies.size(); ++i)
        text += std::to_string(i) + " " + dependencies[i] + "\n";
    return text + "}\n";
}

class AssetFlagsTest : public ::testing::Test {
  protected:
    AssetFlagsTest() { Reopen(); }

    // A new table over the same installation, as a daemon started again reads it.
    void Reopen() {
        table_ = std::make_unique<AssetTable>(folder_.Path("inst"));
        std::string error;
        EXPECT_TRUE(table_->Open(error)) << error;
    }

    // Installs the config as the folder "local/<name>", from a staged folder, as an install
    // places it.
    void Install(const std::string& name, const std::string& config) {
        folder_.MakeFolder("staged/" + name);
        folder_.WriteFile("staged/" + name + "/config.txt", config);
        std::string error;
        ASSERT_TRUE(table_->Install(folder_.Path("staged/" + name), name, true, nullptr, error))
            << error;
    }

    // The second flag byte; 0xFF for an asset the table does not know.
    uint8_t Flags(const KUID& kuid) {
        const std::optional<AssetRecord> record = table_->Find(kuid);
        return record ? record->flags[1] : 0xFF;
    }
    bool Missing(const KUID& kuid) { return (Flags(kuid) & kMissing) != 0; }

    fs::path LocalFolder(const KUID& kuid) { return table_->FolderOf(*table_->Find(kuid), false); }

    TempFolder folder_;
    std::unique_ptr<AssetTable> table_;
};

const KUID kWagon(12, 1, 0);
const KUID kBogey(12, 7, 0);

// A dependency on a version is met by that version of the item or a later one; the short
// form is version 0, so any version meets it. Installed in either order.
TEST_F(AssetFlagsTest, MissingDependenciesFollowInstallsInEitherOrder) {
    const struct {
        const char* dependency;
        KUID provider;
        bool met;
    } cases[] = {
        {"<kuid:12:7>", KUID(12, 7, 0), true},     {"<kuid:12:7>", KUID(12, 7, 3), true},
        {"<kuid2:12:7:3>", KUID(12, 7, 3), true},  {"<kuid2:12:7:3>", KUID(12, 7, 4), true},
        {"<kuid2:12:7:3>", KUID(12, 7, 2), false}, {"<kuid:12:7>", KUID(12, 8, 0), false},
        {"<kuid:12:7>", KUID(13, 7, 0), false},    {"<kuid:-3:7>", KUID(-3, 7, 127), true},
    };
    for (const auto& c : cases) {
        for (bool dependantFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.dependency) + (dependantFirst ? " dependant first" : ""));
            const std::string provider(c.provider.ToTag().View());
            if (dependantFirst) {
                Install("wagon", Config("<kuid:12:1>", {c.dependency}));
                EXPECT_TRUE(Missing(kWagon));
            }
            Install("provider", Config(provider));
            if (!dependantFirst) Install("wagon", Config("<kuid:12:1>", {c.dependency}));
            EXPECT_EQ(Missing(kWagon), !c.met);
            EXPECT_FALSE(Missing(c.provider));
            ASSERT_TRUE(table_->Delete(c.provider));
            EXPECT_TRUE(Missing(kWagon));
            ASSERT_TRUE(table_->Delete(kWagon));
        }
    }
}

// Every dependant of an item follows its deletion and a new install; a dependency met by
// the newest of two versions is missing once that one goes, unless the other meets it.
TEST_F(AssetFlagsTest, DeletingADependencyMarksEveryDependantAgain) {
    const KUID van(12, 2, 0);
    const KUID lamp(12, 3, 0);
    Install("wagon", Config("<kuid:12:1>", {"<kuid:12:7>", "<kuid:12:8>"}));
    Install("van", Config("<kuid:12:2>", {"<kuid:12:7>"}));
    Install("lamp", Config("<kuid:12:3>", {"<kuid2:12:9:3>"}));
    Install("bogey", Config("<kuid:12:7>"));
    Install("axle", Config("<kuid:12:8>"));
    Install("bulb1", Config("<kuid2:12:9:1>"));
    Install("bulb4", Config("<kuid2:12:9:4>"));
    EXPECT_EQ(Flags(kWagon), 0);
    EXPECT_EQ(Flags(van), 0);
    EXPECT_EQ(Flags(lamp), 0);

    ASSERT_TRUE(table_->Delete(kBogey));
    EXPECT_TRUE(Missing(kWagon));
    EXPECT_TRUE(Missing(van));
    ASSERT_TRUE(table_->Delete(KUID(12, 9, 4)));
    EXPECT_TRUE(Missing(lamp));

    Install("bogey", Config("<kuid:12:7>"));
    EXPECT_FALSE(Missing(kWagon));
    EXPECT_FALSE(Missing(van));
    // The dependant's own deletion leaves the others as they are.
    ASSERT_TRUE(table_->Delete(kWagon));
    EXPECT_EQ(Flags(van), 0);
    EXPECT_EQ(Flags(kBogey), 0);
}

// A commit reads the kuid-table again: the new dependencies count, the old ones no longer.
TEST_F(AssetFlagsTest, ACommitThatChangesTheKuidTableChangesTheFlag) {
    Install("wagon", Config("<kuid:12:1>", {"<kuid:12:7>"}));
    Install("bogey", Config("<kuid:12:7>"));
    ASSERT_TRUE(table_->OpenForEdit(kWagon));
    folder_.WriteFile("inst/UserData/editing/wagon/config.txt",
                      Config("<kuid:12:1>", {"<kuid:12:8>"}));
    EXPECT_FALSE(Missing(kWagon)); // the edit counts once committed
    ASSERT_TRUE(table_->Commit(kWagon));
    EXPECT_TRUE(Missing(kWagon));

    ASSERT_TRUE(table_->Delete(kBogey));
    Install("axle", Config("<kuid:12:8>"));
    EXPECT_FALSE(Missing(kWagon));
}

// An asset that only exists as an edit copy is not installed, so it does not meet a
// dependency until it is committed.
TEST_F(AssetFlagsTest, AnAssetOnlyOpenForEditingIsNoInstalledDependency) {
    Install("wagon", Config("<kuid:12:1>", {"<kuid:12:7>"}));
    ASSERT_EQ(table_->Create(kBogey, "Bogey"), kBogey);
    EXPECT_TRUE(Missing(kWagon));
    ASSERT_TRUE(table_->Commit(kBogey));
    EXPECT_FALSE(Missing(kWagon));
}

// The computed bits are not stored: a table read again computes them from its records.
TEST_F(AssetFlagsTest, AReadTableComputesTheFlagsAgain) {
    Install("wagon", Config("<kuid:12:1>", {"<kuid:12:7>"}));
    Install("van", Config("<kuid:12:2>", {"<kuid:12:1>"}));
    Reopen();
    EXPECT_TRUE(Missing(kWagon));
    EXPECT_FALSE(Missing(KUID(12, 2, 0)));
    Install("bogey", Config("<kuid:12:7>"));
    ASSERT_TRUE(table_->Delete(KUID(12, 2, 0)));
    Reopen();
    EXPECT_EQ(Flags(kWagon), 0);
}

// A validation of the asset's own folder sets the flag, a clean one clears it, and the
// table file keeps it. Opening for edit and committing keep it until the next validation;
// a new install has not been validated and starts clean.
TEST_F(AssetFlagsTest, ValidationsSetAndClearTheFaultyFlag) {
    Install("wagon", Config("<kuid:12:1>"));
    const fs::path folder = LocalFolder(kWagon);
    EXPECT_EQ(table_->RecordValidation(folder, false), kWagon);
    EXPECT_EQ(Flags(kWagon), kFaulty);
    Reopen();
    EXPECT_EQ(Flags(kWagon), kFaulty);

    ASSERT_TRUE(table_->OpenForEdit(kWagon));
    // The edit copy is not the asset's content yet: its validation tells nothing.
    EXPECT_TRUE(
        table_->RecordValidation(table_->FolderOf(*table_->Find(kWagon), true), true).IsNull());
    ASSERT_TRUE(table_->Commit(kWagon));
    EXPECT_EQ(Flags(kWagon), kFaulty);

    EXPECT_EQ(table_->RecordValidation(folder.string() + "/", true), kWagon);
    EXPECT_EQ(Flags(kWagon), 0);
    Reopen();
    EXPECT_EQ(Flags(kWagon), 0);

    ASSERT_EQ(table_->RecordValidation(folder, false), kWagon);
    Install("wagon2", Config("<kuid:12:1>"));
    EXPECT_EQ(Flags(kWagon), 0);
    EXPECT_TRUE(table_->RecordValidation(folder_.Path("inst/UserData/local/none"), false).IsNull());
    EXPECT_TRUE(table_->RecordValidation(folder_.Path("elsewhere/wagon2"), false).IsNull());
    EXPECT_EQ(Flags(kWagon), 0);
}

// An asset whose dependency is faulty has faulty dependencies (not missing ones) while the
// dependency stays faulty and installed.
TEST_F(AssetFlagsTest, FaultyDependenciesFollowTheDependency) {
    Install("wagon", Config("<kuid:12:1>", {"<kuid:12:7>"}));
    Install("bogey", Config("<kuid:12:7>"));
    const fs::path bogey = LocalFolder(kBogey);
    ASSERT_EQ(table_->RecordValidation(bogey, false), kBogey);
    EXPECT_EQ(Flags(kWagon), kFaultyDependency);
    Reopen();
    EXPECT_EQ(Flags(kWagon), kFaultyDependency);
    ASSERT_EQ(table_->RecordValidation(bogey, true), kBogey);
    EXPECT_EQ(Flags(kWagon), 0);

    ASSERT_EQ(table_->RecordValidation(bogey, false), kBogey);
    ASSERT_TRUE(table_->Delete(kBogey));
    EXPECT_EQ(Flags(kWagon), kMissing);
    Install("bogey", Config("<kuid:12:7>"));
    EXPECT_EQ(Flags(kWagon), 0);
}

} // namespace
