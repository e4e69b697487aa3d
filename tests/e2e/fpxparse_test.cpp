// `fpxparse` as a process of the installed tool against its own stand-in daemon: a
// delivered archive is taken in and described, with each asset's own archive and the
// thumbnail beside it; an archive with an asset that cannot be installed is reverted whole
// and the command exits 255; one with an asset whose KUID does not read installs nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/asset_install_test_support.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;
using e2e::Installation;
using e2e::ToolResult;

// Four leading bytes plus the nine of "delivered" give the 13 passed as the length; the test
// expects the thumbnail file written beside the archive to hold exactly these bytes.
const std::string kThumbnail("\xFF\xD8\xFF\xE0"
                             "delivered",
                             13);

// Each test gets a fresh installation, an empty "Delivered" folder under its files folder, and the
// daemon's requests recorded, so DaemonRequestCount can show how far an import went.
class FPXParseE2E : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = install_.FilesFolder() / "Delivered";
        fs::create_directories(folder_);
        install_.RecordDaemon();
    }

    // A timeout is reported as a failure, but the result is still returned so the test's own
    // checks on output and exit code run as well.
    ToolResult Parse(const fs::path& archive) {
        const ToolResult result = install_.Run({"fpxparse", archive.string()});
        EXPECT_FALSE(result.timedOut);
        return result;
    }

    Installation install_;
    fs::path folder_;
};

TEST_F(FPXParseE2E, AnArchiveIsTakenInAndDescribed) {
    ACSChunkRef shed =
        install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"notes.txt", "roof"}});
    shed.SetNamedTagString("kind", "scenery");
    shed.SetNamedTagString("description", "Tin roof\nwooden walls");
    shed.SetNamedTagString("category-class", "BS");
    // The checksum is set after the tag edits, so it is taken over the tags the archive will
    // carry.
    CDPAsset(shed).SetChecksum();
    const fs::path archive = folder_ / "Shed delivery.cdp";
    ASSERT_EQ(install_test::SaveArchive(archive.string(), {shed}, kThumbnail), "");

    const ToolResult result = Parse(archive);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The description's line break is printed as the two characters backslash and n, which keeps
    // each described field on one output line.
    const std::string described = "; <kuid:1000:1> : Name: Shed\n"
                                  "; <kuid:1000:1> : Description: Tin roof\\nwooden walls\n"
                                  "; <kuid:1000:1> : Kodrin-build: 0.0\n"
                                  "; <kuid:1000:1> : Dependencies: \n"
                                  "; <kuid:1000:1> : Obsoletes: \n"
                                  "; <kuid:1000:1> : kind: scenery\n"
                                  "; <kuid:1000:1> : alias-kuid: <NULL>\n"
                                  "; <kuid:1000:1> : category-region: \n"
                                  "; <kuid:1000:1> : category-era: \n"
                                  "; <kuid:1000:1> : category-class: BS\n"
                                  "OK (0 Errors, 0 Warnings)\n";
    // This guards the substr below: if out were shorter, size() minus described.size() would wrap
    // around and substr would throw instead of failing the test.
    ASSERT_GE(result.out.size(), described.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - described.size()), described) << result.out;
    // Both files beside the archive are named from the KUID, as "kuid 1000 1" with the .jpg and
    // .cdp endings.
    EXPECT_EQ(FileText(folder_ / "kuid 1000 1.jpg"), kThumbnail);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "kuid 1000 1.cdp"));
    EXPECT_EQ(install_.DaemonRequestCount(34), 1);

    const ToolResult status = install_.Run({"status", "<kuid:1000:1>"});
    EXPECT_EQ(status.out.rfind("+ <kuid:1000:1> : eI", 0), 0u) << status.out;
}

TEST_F(FPXParseE2E, AnAssetThatCannotBeInstalledRevertsTheArchiveAndExits255) {
    const ACSChunkRef shed =
        install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {{"notes.txt", "roof"}});
    ACSChunkRef broken =
        install_test::ArchivedAsset(KUID(1000, 2, 0), "Broken", {{"notes.txt", "xy"}});
    // Marking the notes as LZSS makes the two plain bytes unreadable, so only this second asset
    // fails to install.
    broken.SetNamedTagString("compression", "LZSS"); // "xy" does not decode
    const fs::path archive = folder_ / "Two.cdp";
    ASSERT_EQ(install_test::SaveArchive(archive.string(), {shed, broken}), "");

    const ToolResult result = Parse(archive);
    EXPECT_EQ(result.exitCode, 255) << result.out << result.err;
    EXPECT_NE(result.out.find("- <NULL> : Aborted processing\nOK (2 Errors, 0 Warnings)\n"),
              std::string::npos)
        << result.out;
    // Each asset got a request 33 but no request 34 was sent, and the per-asset archive is not
    // left behind.
    EXPECT_EQ(install_.DaemonRequestCount(33), 2);
    EXPECT_EQ(install_.DaemonRequestCount(34), 0);
    EXPECT_FALSE(fs::exists(folder_ / "kuid 1000 1.cdp"));

    const ToolResult status = install_.Run({"status", "<kuid:1000:1>"});
    // The good first asset is unknown as well, which shows the whole archive was reverted, not
    // just the broken asset.
    EXPECT_EQ(status.out, "- <kuid:1000:1> : Unknown AssetID.\nOK (1 Errors, 0 Warnings)\n");
}

// Three assets, the second with a "kuid" that does not read: nothing is installed, nothing
// is left open, and the command says why.
TEST_F(FPXParseE2E, AnArchiveWithADamagedKUIDInstallsNothing) {
    CDPArchive three;
    ACSChunkRef damaged =
        install_test::ArchivedAsset(KUID(1000, 2, 0), "Van", {{"notes.txt", "v"}});
    ASSERT_TRUE(
        three.AddAsset(install_test::ArchivedAsset(KUID(1000, 1, 0), "Shed", {})).IsEmpty());
    ASSERT_TRUE(three.AddAsset(damaged).IsEmpty());
    ASSERT_TRUE(three.AddAsset(install_test::ArchivedAsset(KUID(1000, 3, 0), "Hut", {})).IsEmpty());
    // The kuid is damaged only after the asset was added. The expected message naming asset 2
    // shows the damage is in the saved archive.
    damaged.SetNamedTagString("kuid", "damaged");
    const fs::path archive = folder_ / "Three.cdp";
    ASSERT_TRUE(three.Save(archive.c_str()).IsEmpty());

    const ToolResult result = Parse(archive);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out,
              "- <NULL> : Asset 2 of the archive has no valid \"kuid\": nothing of the "
              "archive was installed.\n- <NULL> : Aborted processing\nOK (2 Errors, 0 Warnings)\n");
    // None of these four requests reached the daemon, so the KUID was checked before anything was
    // sent.
    for (int id : {30, 33, 34, 35})
        EXPECT_EQ(install_.DaemonRequestCount(id), 0) << id;
    const ToolResult list = install_.Run({"status", "<kuid:1000:1>"});
    EXPECT_EQ(list.out, "- <kuid:1000:1> : Unknown AssetID.\nOK (1 Errors, 0 Warnings)\n");
}

} // namespace
