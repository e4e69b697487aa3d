// CDPArchive: the checks of an opened root, the asset list, adding assets and the KUID
// tables they rebuild, and the save errors. Message texts are written out as users see them.
#include "foundation/cdp/cdp_archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cdp_test_support.h"

namespace {

using cdp_test::KUIDTags;
using cdp_test::TagNames;
using Tags = std::vector<std::pair<std::string, std::string>>;
using NameList = std::vector<std::string>;

// Turns an error into std::string so EXPECT_EQ compares texts. Throughout this file, an empty text
// is the success result.
std::string Text(const Kiv::PString& error) {
    return error.c_str();
}

// A root with the given counts of assets and "contents-table" entries.
ACSChunkRef Root(const char* kind, int assets, int contents, int version) {
    // Builds a root by hand, without CDPArchive, so CheckRoot can be given counts that disagree
    // and tags that are absent. Asset i is keyed by the tag text of KUID(1, i, 0), for example
    // "<kuid:1:0>". contents-table entries are named "0", "1" and so on. A null kind or a negative
    // version leaves that tag out.
    ACSChunkRef root;
    ACSChunkRef assetList;
    for (int i = 0; i < assets; ++i) {
        ACSChunkRef config = cdp_test::Config(KUID(1, i, 0));
        assetList.SetNamedSoup(KUID(1, i, 0).ToTag(), config);
    }
    root.SetNamedSoup("assets", assetList);
    ACSChunkRef table;
    for (int i = 0; i < contents; ++i)
        table.SetNamedTagKUID(Kiv::PString::Setf("%d", i), KUID(1, i, 0));
    root.SetNamedSoup("contents-table", table);
    if (kind) root.SetNamedTagString("kind", kind);
    if (version >= 0) root.SetNamedTagInt("package-version", version);
    return root;
}

TEST(CDPArchive, RootChecksAndTheirMessages) {
    const std::string notCDP = "Content could not be read, as the file is not a valid CDP";
    const std::string damaged = "Content could not be read, as the CDP file is damaged";
    const std::string newer = "This content requires a newer Kodrin version";
    struct Case {
        const char* what;
        ACSChunkRef root;
        std::string error;
    };
    // The cases fix the order of the checks. The kind comes first: a "mesh" root with uneven
    // counts and version 2 still reports not-a-CDP. The two counts come next and must match both
    // ways: 3 assets against 2 entries with version 2 reports damaged. The version comes last. Of
    // the values shown, only 1 passes, and a missing version reads as too new.
    const Case cases[] = {
        {"a valid archive", Root("archive", 2, 2, 1), ""},
        {"kind ignoring case", Root("ARCHIVE", 0, 0, 1), ""},
        {"nothing loaded", ACSChunkRef(), notCDP},
        {"no kind", Root(nullptr, 1, 1, 1), notCDP},
        {"another kind", Root("mesh", 1, 1, 1), notCDP},
        {"the kind is checked first", Root("mesh", 3, 2, 2), notCDP},
        {"contents-table lists 2 of 3 assets", Root("archive", 3, 2, 1), damaged},
        {"contents-table lists more than the assets", Root("archive", 0, 1, 1), damaged},
        {"the counts are checked before the version", Root("archive", 3, 2, 2), damaged},
        {"package version 2", Root("archive", 1, 1, 2), newer},
        {"no package version", Root("archive", 1, 1, -1), newer},
    };
    // The streamed description names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(Text(CDPArchive::CheckRoot(c.root)), c.error) << c.what;
}

TEST(CDPArchive, OpenFailureLeavesNoRoot) {
    // A file that cannot be opened gives the same text as a wrong kind. The archive is left with a
    // null root and zero assets, not a half-built root.
    CDPArchive archive;
    EXPECT_EQ(Text(archive.Open("/nonexistent-folder-of-cdp-tests", "missing.cdp")),
              "Content could not be read, as the file is not a valid CDP");
    EXPECT_TRUE(archive.GetRoot().IsNull());
    EXPECT_EQ(archive.CountAssets(), 0);
}

TEST(CDPArchive, AddAssetRefusesMissingAndRepeatedKUIDs) {
    // A config with no "kuid" tag and a config whose KUID is null are refused with the same text.
    // Neither refusal creates a root, as the null check below shows.
    CDPArchive archive;
    ACSChunkRef noKUID;
    noKUID.SetNamedTagString("kind", "mesh");
    EXPECT_EQ(Text(archive.AddAsset(noKUID)),
              "Unable to add content as it doesnt not contain a valid KUID");
    ACSChunkRef nullKUID = cdp_test::Config(KUID::Null());
    EXPECT_EQ(Text(archive.AddAsset(nullKUID)),
              "Unable to add content as it doesnt not contain a valid KUID");
    EXPECT_TRUE(archive.GetRoot().IsNull());

    // The duplicate message prints the KUID in tag form. KUID(1,2,3) prints as "<kuid2:1:2:3>",
    // but KUID(-4, 9, 127) prints in the short "<kuid:-4:9>" form even though its version is not
    // 0.
    ACSChunkRef first = cdp_test::Config(KUID(1, 2, 3));
    EXPECT_EQ(Text(archive.AddAsset(first)), "");
    ACSChunkRef again = cdp_test::Config(KUID(1, 2, 3));
    EXPECT_EQ(Text(archive.AddAsset(again)),
              "Unable to add content as an item with KUID <kuid2:1:2:3> is already present");
    ACSChunkRef shortForm = cdp_test::Config(KUID(-4, 9, 127));
    EXPECT_EQ(Text(archive.AddAsset(shortForm)), "");
    EXPECT_EQ(Text(archive.AddAsset(shortForm)),
              "Unable to add content as an item with KUID <kuid:-4:9> is already present");
    // Another version is another asset.
    ACSChunkRef otherVersion = cdp_test::Config(KUID(1, 2, 4));
    EXPECT_EQ(Text(archive.AddAsset(otherVersion)), "");
    EXPECT_EQ(archive.CountAssets(), 3);
}

TEST(CDPArchive, AddedAssetsAndTheirTables) {
    // Traced tables. A's "bogey" (9:1) is outside the archive. B is a traincar with engine 1 and
    // no interior, which adds <kuid:-10:172> (see the asset tests). B's alias is A, which the
    // archive holds, so it is dropped. The obsolete-table lists A's "obsoletes-kuid" and then B's
    // own table entry, in asset order.
    const KUID a(1, 1, 0);
    const KUID b(1, 2, 3);
    ACSChunkRef configA = cdp_test::Config(a);
    configA.SetNamedTagKUID("bogey", KUID(9, 1, 0));
    configA.SetNamedTagKUID("obsoletes-kuid", KUID(8, 1, 0));
    ACSChunkRef configB = cdp_test::Config(b, "traincar");
    configB.SetNamedTagKUID("alias", a);
    configB.SetNamedTagInt("engine", 1);
    ACSChunkRef obsolete;
    obsolete.SetNamedTagKUID("0", KUID(8, 2, 0));
    configB.SetNamedSoup("obsolete-table", obsolete);

    CDPArchive archive;
    archive.AddAsset(configA);
    ACSChunkRef root = archive.GetRoot();
    // A blob is put on the root between the two adds. The second add leaves it in front of the
    // tables it rebuilds and of "kind" and "package-version", which come last.
    cdp_test::AddBlob(root, "thumbnail", {0xFF, 0xD8, 0xFF});
    EXPECT_EQ(Text(archive.AddAsset(configB)), "");

    EXPECT_EQ(TagNames(archive.GetRoot()),
              NameList({"thumbnail", "assets", "contents-table", "kuid-table", "obsolete-table",
                        "kind", "package-version"}));
    // Assets are keyed by tag text, so version 0 shows in the short form.
    EXPECT_EQ(TagNames(archive.GetRoot().GetNamedSoup("assets")),
              NameList({"<kuid:1:1>", "<kuid2:1:2:3>"}));
    EXPECT_EQ(KUIDTags(archive.GetRoot().GetNamedSoup("contents-table")),
              Tags({{"0", "<kuid:1:1>"}, {"1", "<kuid2:1:2:3>"}}));
    // B's alias is A, which the archive holds: only what lies outside is listed.
    EXPECT_EQ(KUIDTags(archive.GetRoot().GetNamedSoup("kuid-table")),
              Tags({{"0", "<kuid:9:1>"}, {"1", "<kuid:-10:172>"}}));
    EXPECT_EQ(KUIDTags(archive.GetRoot().GetNamedSoup("obsolete-table")),
              Tags({{"0", "<kuid:8:1>"}, {"1", "<kuid:8:2>"}}));
    EXPECT_EQ(std::string(archive.GetRoot().GetNamedTag("kind").c_str()), "archive");
    EXPECT_EQ(archive.GetRoot().GetNamedTagAsInt("package-version", 0), 1);
    // A root built by adding assets passes the same CheckRoot that an opened file must pass.
    EXPECT_EQ(Text(CDPArchive::CheckRoot(archive.GetRoot())), "");

    // GetNamedData reads a raw blob from the root by name and gives a null reference when no child
    // has that name.
    const ACSRawDataRef picture = archive.GetNamedData("thumbnail");
    EXPECT_EQ(soup_test::BytesOf(picture), cdp_test::Bytes({0xFF, 0xD8, 0xFF}));
    EXPECT_TRUE(archive.GetNamedData("missing").IsNull());
}

TEST(CDPArchive, AssetsAreSharedAndFoundByTheirWholeKUID) {
    // The archive keeps the config node itself, not a copy. A tag set after AddAsset is seen
    // through GetAsset(0), and that outside change leaves IsModified false.
    CDPArchive archive;
    ACSChunkRef config = cdp_test::Config(KUID(1, 2, 3));
    archive.AddAsset(config);
    config.SetNamedTagString("username", "changed after adding");
    EXPECT_TRUE(archive.GetAsset(0).GetConfig().IsSameNode(config));
    EXPECT_FALSE(archive.GetAsset(0).IsModified());

    // FindAsset returns an index or -1, and it matches the whole KUID: changing either the version
    // or the content number misses.
    EXPECT_EQ(archive.FindAsset(KUID(1, 2, 3)), 0);
    EXPECT_EQ(archive.FindAsset(KUID(1, 2, 4)), -1);
    EXPECT_EQ(archive.FindAsset(KUID(1, 3, 3)), -1);

    // A child of "assets" that is no container is counted but gives a null config.
    ACSChunkRef assets = archive.GetRoot().GetNamedSoup("assets");
    // The int tag joins the asset's children, so CountAssets goes from 1 to 2 and index 1 yields
    // no config. Index 2, which is past the end, and index -1 also give null rather than failing.
    assets.SetNamedTagInt("stray", 1);
    EXPECT_EQ(archive.CountAssets(), 2);
    EXPECT_TRUE(archive.GetAsset(1).GetConfig().IsNull());
    EXPECT_TRUE(archive.GetAsset(2).GetConfig().IsNull());
    EXPECT_TRUE(archive.GetAsset(-1).GetConfig().IsNull());
}

TEST(CDPArchive, SaveNeedsAKnownExtensionAndAWritableFolder) {
    CDPArchive archive;
    ACSChunkRef config = cdp_test::Config(KUID(1, 2, 3));
    archive.AddAsset(config);
    const std::string message = "Unable to write archive file. Needs to be .cdp file extension";
    // A ".zip" path is refused on its extension alone, before any write.
    EXPECT_EQ(Text(archive.Save("/tmp/cdp-archive-test.zip")), message);
    // A write that fails keeps that line as it is and names the path and the cause after it.
    EXPECT_EQ(Text(archive.Save("/nonexistent-folder-of-cdp-tests/out.cdp")),
              message + "\ncannot write /nonexistent-folder-of-cdp-tests/out.cdp: " +
                  std::strerror(ENOENT));
}

} // namespace
