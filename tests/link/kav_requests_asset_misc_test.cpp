// The remaining asset wrappers against the in-process stand-in daemon, one table row each:
// the payload bytes a call sends, what it makes of a reply written by hand, and what it
// answers with the link down. Also the KUID lists whose count the daemon may overstate.
#include "kav_requests_test_support.h"

#include <functional>
#include <utility>
#include <vector>

#include "foundation/soup/binary_file.h"

namespace {

// kAssetBytes is the wire form of kAsset. By KuidBytes it is content 56, then (2 << 25) | 1234 =
// 67110098. kOtherBytes is the KUID (77, 8, 0) that the replies carry.
const KUID kAsset(1234, 56, 2);
const Bytes kAssetBytes = KuidBytes(1234, 56, 2);
const Bytes kOtherBytes = KuidBytes(77, 8, 0);

// One row: the name used to label failures, the request id, the reply the hook answers, the
// payload the call must send, and the call with its own checks.
struct WrapperCase {
    const char* name;
    int32_t id;
    Bytes reply;
    Bytes payload;
    // Runs the wrapper; linkUp tells which answer to expect.
    std::function<void(bool linkUp)> run;
};

// Each id appears in only one row, so after the link-up pass every id has exactly one payload for
// OnlyPayload. Rows with an empty reply are calls whose result is not read.
std::vector<WrapperCase> Cases() {
    return {
        {"resolve", 26, kOtherBytes, kAssetBytes,
         [](bool up) { EXPECT_EQ(KAVClient::ResolveKUID(kAsset), up ? KUID(77, 8, 0) : kAsset); }},
        {"resolve latest", 27, kOtherBytes, kAssetBytes,
         [](bool up) {
             // With the link up, the resolved KUID comes from the reply. With it down, the input
             // KUID comes back unchanged.
             EXPECT_EQ(KAVClient::ResolveKUIDLatest(kAsset), up ? KUID(77, 8, 0) : kAsset);
         }},
        {"description", 28, Str("A wagon"), kAssetBytes,
         [](bool up) { EXPECT_EQ(KAVClient::GetAssetDescription(kAsset), up ? "A wagon" : ""); }},
        {"locate", 23, Concat({PStr("local"), Str("/l/w")}), Concat({kAssetBytes, Byte(1)}),
         [](bool up) {
             // The outputs start as "old", so the link-down checks show the call overwrites them
             // with empty text rather than leaving them alone.
             Kiv::PString location("old");
             Kiv::File::Path path("old");
             // The payload is the KUID followed by one byte for the true argument.
             KAVClient::LocateAsset(kAsset, true, location, path);
             EXPECT_EQ(location, Kiv::PString(up ? "local" : ""));
             EXPECT_EQ(path, Kiv::File::Path(up ? "/l/w" : ""));
         }},
        {"locate file", 29, Concat({PStr("local"), Str("/l/w"), Le32(42)}),
         Concat({kAssetBytes, Le32(5)}),
         [](bool up) {
             // The reply is a PString location, a String path and a 32-bit result. The call
             // returns 42 from the reply, or 0 with no link.
             Kiv::PString location;
             Kiv::File::Path path;
             EXPECT_EQ(KAVClient::LocateAssetFile(kAsset, 5, location, path), up ? 42u : 0u);
             EXPECT_EQ(path, Kiv::File::Path(up ? "/l/w" : ""));
         }},
        {"generate",
         58,
         kOtherBytes,
         {},
         [](bool up) { EXPECT_EQ(KAVClient::GenerateKUID(), up ? KUID(77, 8, 0) : KUID::Null()); }},
        {"delete", 36, Byte(1), Concat({kAssetBytes, Byte(0)}),
         [](bool up) { EXPECT_EQ(KAVClient::DeleteAsset(kAsset, false, nullptr), up); }},
        {"validate", 38, Byte(1), Concat({PStr("local"), Str("/l/w")}),
         [](bool up) {
             // The flag starts true, and both passes expect it cleared: with the link up a result
             // came, and with it down no answer came at all.
             bool notValidated = true;
             EXPECT_EQ(KAVClient::ValidateAsset("local", "/l/w", nullptr, &notValidated), up);
             EXPECT_FALSE(notValidated) << "a result came, or no answer at all";
         }},
        {"install folder", 39, Concat({kOtherBytes, Byte(1)}),
         Concat({Str("/in/wagon"), Le32(2), Byte(0)}),
         [](bool up) {
             // The flag starts false and must come back true only when the daemon answered.
             bool result = false;
             EXPECT_EQ(KAVClient::InstallFromFolder("/in/wagon", 2, nullptr, result, nullptr),
                       up ? KUID(77, 8, 0) : KUID::Null());
             EXPECT_EQ(result, up);
         }},
        {"install archive", 40, Concat({Le32(3), Byte(1)}),
         Concat({Str("/in/a.cdp"), Le32(1), Byte(0)}),
         [](bool up) {
             bool result = false;
             EXPECT_EQ(KAVClient::InstallArchiveFile("/in/a.cdp", 1, nullptr, result, nullptr),
                       up ? 3u : 0u);
             EXPECT_EQ(result, up);
         }},
        {"download size",
         41,
         {},
         Concat({kAssetBytes, Le32(4096)}),
         [](bool) { KAVClient::RecordDownloadSize(kAsset, 4096); }},
        {"latest version",
         47,
         {},
         Concat({kAssetBytes, kOtherBytes}),
         [](bool) { KAVClient::RecordLatestVersion(kAsset, KUID(77, 8, 0)); }},
        {"favourite",
         50,
         {},
         Concat({kAssetBytes, Byte(1)}),
         [](bool) { KAVClient::SetAssetFavorite(kAsset, true); }},
        {"keywords",
         54,
         {},
         Concat({kAssetBytes, Str("coal")}),
         [](bool up) { EXPECT_EQ(KAVClient::SetAssetKeywords(kAsset, "coal"), up); }},
        {"repair", 3, {}, Le32(150), [](bool) { KAVClient::StartRepair(150, nullptr); }},
        {"poll repair",
         4,
         Concat({Byte(1), Le32(0x3F000000), Str("step")}),
         {},
         [](bool up) {
             // The reply is a done byte, then 0x3F000000, which is the IEEE-754 single-precision
             // pattern of 0.5, then a String.
             float progress = 0;
             Kiv::String text;
             EXPECT_EQ(KAVClient::PollRepair(progress, text), up);
             EXPECT_EQ(progress, up ? 0.5f : 0.0f);
             EXPECT_EQ(text, up ? "step" : "");
         }},
        {"patcher", 256, {}, {}, [](bool) { KAVClient::RunPatcher(); }},
        {"cuda", 181, Byte(0), {}, [](bool up) { EXPECT_EQ(KAVClient::IsCudaDisabled(), !up); }},
        {"builds",
         253,
         PStr("2.9\n3.0"),
         {},
         [](bool up) {
             // The reply's PString comes back whole, newline included. With the link down the
             // result is empty.
             EXPECT_EQ(KAVClient::ListInstalledBuilds(), Kiv::PString(up ? "2.9\n3.0" : ""));
         }},
        {"dependencies of one", 43, Concat({Le32(2), kOtherBytes, kAssetBytes}), kAssetBytes,
         [](bool up) {
             // The call returns true even with the link down. Only the count of KUIDs in the list
             // tells the two passes apart.
             KUIDList out;
             EXPECT_TRUE(KAVClient::GetAssetDependencies(kAsset, out));
             EXPECT_EQ(out.Count(), up ? 2 : 0);
         }},
        {"dependencies of a list", 42, Concat({Le32(1), kOtherBytes}),
         Concat({Le32(1), kAssetBytes}),
         [](bool up) {
             // The payload is a count followed by KUIDs. Here that is one KUID, the single asset
             // given.
             KUIDList out;
             EXPECT_TRUE(KAVClient::GetDependencyListOf(kAsset, out));
             EXPECT_EQ(out.Count(), up ? 1 : 0);
         }},
    };
}

// Answer installs a recording hook for each row's id before the call, and the payload is checked
// after the call returns.
TEST_F(KAVRequestsTest, EachWrapperSendsItsPayloadAndReadsItsReply) {
    for (const WrapperCase& c : Cases()) {
        Answer(c.id, c.reply);
        c.run(true);
        EXPECT_EQ(OnlyPayload(c.id), c.payload) << c.name;
    }
}

// No hooks are set. SCOPED_TRACE labels failures from inside each row's lambda with the row's
// name.
TEST_F(KAVRequestsTest, EachWrapperAnswersItsFailureValueWithTheLinkDown) {
    TakeLinkDown();
    for (const WrapperCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.run(false);
    }
}

// Sending is skipped when the two KUIDs are equal or either one is null.
TEST_F(KAVRequestsTest, LatestVersionIsNotSentForEqualOrNullKuids) {
    Answer(47, {});
    KAVClient::RecordLatestVersion(kAsset, kAsset);
    KAVClient::RecordLatestVersion(KUID::Null(), kAsset);
    KAVClient::RecordLatestVersion(kAsset, KUID::Null());
    // GenerateKUID reads a reply, so Payloads is checked only after a completed round trip that
    // follows the three calls.
    KAVClient::GenerateKUID();
    EXPECT_TRUE(Payloads(47).empty());
}

// A count of four billion followed by two KUIDs gives two KUIDs, not billions of nulls.
TEST_F(KAVRequestsTest, KuidListsStopAtTheFirstShortRead) {
    // The count claims 0xFFFFFFFF KUIDs. Two whole KUIDs follow, then three bytes, which is too
    // few for another 8-byte KUID. Reading must stop there with two.
    const Bytes hostile = Concat({Le32(0xFFFFFFFF), kOtherBytes, kAssetBytes, Bytes{1, 2, 3}});
    Answer(42, hostile);
    Answer(43, hostile);
    KUIDList fromList, fromOne;
    // An empty list goes out as a lone zero count, as the payload check at the end shows.
    KAVClient::GetDependencyList(KUIDList(), fromList);
    KAVClient::GetAssetDependencies(kAsset, fromOne);
    for (const KUIDList* list : {&fromList, &fromOne}) {
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(*list->begin(), KUID(77, 8, 0));
    }
    EXPECT_EQ(OnlyPayload(42), Le32(0));
}

TEST_F(KAVRequestsTest, LocalDataKeysAreLowerCasedAndEmptyKeysSendNothing) {
    Answer(121, {});
    Answer(122, {});
    // An empty key returns null and sends nothing, for both the get and the set.
    EXPECT_TRUE(KAVClient::GetLocalData(kAsset, "").IsNull());
    KAVClient::SetLocalData(kAsset, "", ACSChunkRef());
    // This is a round trip that reads a reply, made before checking that 121 and 122 stayed
    // unsent.
    KAVClient::GenerateKUID();
    EXPECT_TRUE(Payloads(121).empty());
    EXPECT_TRUE(Payloads(122).empty());
    EXPECT_TRUE(KAVClient::GetLocalData(kAsset, "Route-Notes").IsNull());
    // The key goes out lower-cased, as a PString after the KUID.
    EXPECT_EQ(OnlyPayload(121), Concat({kAssetBytes, PStr("route-notes")}));
}

TEST_F(KAVRequestsTest, ConfigAndArchivedAssetTravelAsBinarySoups) {
    ACSChunkRef config;
    config.SetNamedTagString("script", "wagon.gsl");
    config.SetNamedTagString("class", "Wagon");
    BufferStream soup;
    TDBBinaryFile::WriteSoup(soup.Stream(), config);
    const Kiv::DynamicBuffer& buffer = soup.Buffer();
    const Bytes soupBytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    Answer(20, soupBytes);
    Answer(48, soupBytes);

    Kiv::File::Path script;
    Kiv::String className;
    EXPECT_TRUE(KAVClient::GetAssetScriptInfo(kAsset, script, className));
    // The script tag "wagon.gsl" comes back with a ".gs" extension.
    EXPECT_EQ(script, Kiv::File::Path("wagon.gs"));
    EXPECT_EQ(className, "Wagon");
    EXPECT_EQ(OnlyPayload(20), kAssetBytes);

    const CDPAsset archived = KAVClient::GetArchivedAsset(kAsset, nullptr, 2);
    EXPECT_EQ(archived.GetConfig().GetNamedTag("class"), "Wagon");
    // The archived-asset request sends the KUID and then the third argument as a 32-bit word.
    EXPECT_EQ(OnlyPayload(48), Concat({kAssetBytes, Le32(2)}));
}

// The old keys stand in for "script" and "class" when those are empty; the class name
// falls back last on the script path without its extension.
TEST_F(KAVRequestsTest, ScriptInfoFallsBackToTheOldKeysAndTheFileName) {
    // Each case lists the tags to write, then the script path and class name expected back.
    const struct {
        std::vector<std::pair<const char*, const char*>> tags;
        const char* script;
        const char* className;
    } cases[] = {
        {{{"scriptlibrary", "lib/Shunter.gs"}}, "lib/Shunter.gs", "lib/Shunter"},
        {{{"scriptlibrary", "shunter"}, {"classlibrary", "Shunter"}}, "shunter.gs", "Shunter"},
        {{{"scriptlibrary", "shunter"}, {"scriptclass", "Yard"}, {"classlibrary", "Shunter"}},
         "shunter.gs",
         "Yard"},
        {{{"script", "depot.gsl"}, {"class", "Depot"}, {"classlibrary", "Shunter"}},
         "depot.gs",
         "Depot"},
    };
    for (const auto& c : cases) {
        ACSChunkRef config;
        for (const auto& [name, value] : c.tags)
            config.SetNamedTagString(name, value);
        BufferStream soup;
        TDBBinaryFile::WriteSoup(soup.Stream(), config);
        const Kiv::DynamicBuffer& buffer = soup.Buffer();
        Answer(20, Bytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength()));
        Kiv::File::Path script;
        Kiv::String className;
        EXPECT_TRUE(KAVClient::GetAssetScriptInfo(kAsset, script, className)) << c.className;
        EXPECT_EQ(script, Kiv::File::Path(c.script));
        EXPECT_EQ(className, c.className);
    }
}

TEST_F(KAVRequestsTest, ConfigFailuresGiveNone) {
    // A reply that is not a soup gives a null config and false script info. Both calls here go
    // through request 20.
    Answer(20, Text("not a soup"));
    Kiv::File::Path script;
    Kiv::String className;
    EXPECT_TRUE(KAVClient::GetAssetConfig(kAsset, 0).IsNull());
    EXPECT_FALSE(KAVClient::GetAssetScriptInfo(kAsset, script, className));
    TakeLinkDown();
    EXPECT_TRUE(KAVClient::GetAssetConfig(kAsset, 0).IsNull());
    // Even with no link, the archived asset comes back with its compression set to "LZSS".
    const CDPAsset archived = KAVClient::GetArchivedAsset(kAsset, nullptr, 0);
    EXPECT_EQ(archived.GetCompression(), Kiv::PString("LZSS"));
}

} // namespace
