// The texts of the daemon's notes, from the installation's table and read afresh at every
// lookup: a key the table holds gives its text, a key it lacks and a missing table give the
// key itself, and an edit of the table shows at the next lookup.
#include "daemon/wire/daemon_interface_text.h"

#include <gtest/gtest.h>

#include "engine/temp_folder.h"

namespace {

TEST(DaemonInterfaceTextTest, TextsComeFromTheTableAsItIsNowElseTheKey) {
    TempFolder folder;
    const std::filesystem::path installation = folder.Path("inst");
    EXPECT_EQ(DaemonInterfaceText(installation, "$kav_installed"), "$kav_installed");

    folder.MakeFolder("inst/data");
    folder.WriteFile("inst/data/interfacetext.txt",
                     "$main_language \"English\"\n$kav_installed \"Installed $(ASSET_KUID).\"\n");
    EXPECT_EQ(DaemonInterfaceText(installation, "$kav_installed"), "Installed $(ASSET_KUID).");
    EXPECT_EQ(DaemonInterfaceText(installation, "$kav_missing"), "$kav_missing");

    folder.WriteFile("inst/data/interfacetext.txt", "$kav_installed \"In place: $(ASSET_KUID)\"\n");
    EXPECT_EQ(DaemonInterfaceText(installation, "$kav_installed"), "In place: $(ASSET_KUID)");
}

} // namespace
