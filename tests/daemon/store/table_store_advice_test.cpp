// Which refusal a store that cannot be read gets: moving the store aside loses what only the
// table holds (keywords, flags, settings), so only damage is advised so (SQLite's word for
// it, a row that does not decode); a store the system will not open or read (a permission,
// an I/O error) is refused by its cause, with nothing changed and no such advice, and once
// the cause is gone it opens with everything it held.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "daemon/assets/asset_table.h"
#include "engine/temp_folder.h"
#include "tests/daemon/support/failing_vfs.h"
#include "tests/daemon/support/keyworded_table.h"

namespace {

using daemon_test::FailingVfs;

const char* const kStore = "inst/UserData/kavtable.db";

TEST(TableStoreAdvice, OnlyDamageIsAdvisedToBeMovedAside) {
    const struct {
        const char* what;
        std::optional<FailingVfs::Fault> fault;
        std::string bytes; // written over the store when not empty
        const char* why;
        bool moveAside;
    } cases[] = {
        {"the system will not open it", FailingVfs::Fault::kOpen, "",
         "it cannot be read: unable to open database file (code 14: Permission denied)", false},
        {"a read of it fails", FailingVfs::Fault::kRead, "",
         "it cannot be read: disk I/O error (code 266: Input/output error)", false},
        {"SQLite finds it damaged", std::nullopt, std::string(8192, 'x'),
         "it cannot be read: file is not a database (code 26)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(daemon_test::MakeKeywordedTable(folder));
        if (!c.bytes.empty()) folder.WriteFile(kStore, c.bytes);
        const std::string before = folder.ReadFile(kStore);
        const std::string path = folder.Path(kStore);
        const std::string advice = "; nothing was changed. Move " + path +
                                   " aside: the next start rebuilds the database from the asset "
                                   "folders";
        std::string error;
        {
            std::optional<FailingVfs> failing;
            if (c.fault) failing.emplace("kavtable.db", *c.fault);
            AssetTable table(folder.Path("inst"));
            EXPECT_FALSE(table.Open(error));
        }
        EXPECT_EQ(error, "the asset table " + path + " cannot be used: " + c.why +
                             (c.moveAside ? advice : "; nothing was changed"));
        EXPECT_EQ(folder.ReadFile(kStore), before);
        EXPECT_FALSE(folder.Exists(std::string(kStore) + "-wal"));
        EXPECT_FALSE(folder.Exists(std::string(kStore) + "-shm"));
        if (c.moveAside) continue;

        // The cause gone, the store opens with what only it held.
        AssetTable table(folder.Path("inst"));
        ASSERT_TRUE(table.Open(error)) << error;
        ASSERT_TRUE(table.Find(KUID(1, 1, 0)));
        EXPECT_EQ(table.Find(KUID(1, 1, 0))->keywords, "coal;open");
    }
}

} // namespace
