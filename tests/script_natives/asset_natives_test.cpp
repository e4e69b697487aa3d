// The Asset natives through script calls against the in-process stand-in daemon and specs
// of the test's own: one object per context and resolved KUID, the record fetched once and
// again after a favourite change, the "kuid-table" look-ups and their refusal text, the
// shared locked config, and image loading that stays inside the asset's folder and always
// closes the handle it opened.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "daemon_rig.h"
#include "native_script_support.h"
#include "script_natives/gso_asset.h"
#include "script_natives/gso_image.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/gso_kuid_list.h"
#include "script_natives/native_arguments.h"
#include "script_natives/native_spec_access.h"

namespace {

// Each member of the script's Test class wraps one Asset method, so a test reaches a native by
// calling the member's signature string with the asset as the first argument. Texts and Asked join
// several string answers with "|", so a single call checks all of them in a fixed order.
constexpr const char* kAssetScript = R"(include "asset.gs"
class Test {
  public KUID Lookup(Asset a, string n) { return a.LookupKUIDTable(n); }
  public Asset Find(Asset a, string n) { return a.FindAsset(n); }
  public bool Supports(Asset a, float f) { return a.SupportsKodrinBuildVersion(f); }
  public bool Favourite(Asset a) { return a.GetIsFavorite(); }
  public void SetFavourite(Asset a, bool b) { a.SetIsFavorite(b); }
  public int ConfigTags(Asset a) { return a.GetConfigSoup().CountTags(); }
  public void ChangeConfig(Asset a) { a.GetConfigSoup().SetNamedTag("x", 1); }
  public Image Load(Asset a, string n) { return a.LoadImage(n); }
  public string Texts(Asset a) {
    return a.GetLocalisedName() + "|" + a.GetCreatorName() + "|" + a.GetCategoryEra() + "|" + a.GetCategoryRegion();
  }
  public Asset Parent(Asset a) { return a.GetParent(); }
  public StringTable Table(Asset a) { return a.GetStringTable(); }
  public KUID Kuid(Asset a) { return a.GetKUID(); }
  public string Asked(Asset a) {
    string modified = "no";
    if (a.IsLocallyModified()) modified = "yes";
    return a.GetLocalisedDescription() + "|" + a.GetInfoURL() + "|" + modified;
  }
  public KUIDList Dependencies(Asset a) { return a.GetDependencyList(); }
};
)";

// Specs of the test's own: a KUID with a config has a spec; uses are counted.
class ConfigSpecs : public NativeSpecAccess {
  public:
    // Only KUIDs with an entry in configs have a spec. Each successful look-up counts one use on
    // that KUID's handle. The natives must give the use back through ReleaseUse, or TearDown's
    // zero check fails.
    KodrinBaseSpec* GetKodrinBaseSpec(const KUID& kuid) override {
        auto found = configs.find(kuid);
        if (found == configs.end()) return nullptr;
        KodrinBaseSpec* spec = Handle(kuid);
        ++uses[spec];
        return spec;
    }
    void AddUse(KodrinBaseSpec* spec) override { ++uses[spec]; }
    void ReleaseUse(KodrinBaseSpec* spec) override { --uses[spec]; }
    // Finds the config by comparing every stored KUID's handle with the spec. An unknown handle
    // gives an empty chunk.
    ACSChunkRef GetConfig(KodrinBaseSpec* spec) override {
        for (auto& [kuid, config] : configs)
            if (Handle(kuid) == spec) return config;
        return ACSChunkRef();
    }
    bool IsLocallyModified(KodrinBaseSpec*) override { return false; }

    // The config of each KUID that has a spec. A test fills it before creating the asset object.
    std::map<KUID, ACSChunkRef> configs;
    // The net use count per handle. TearDown expects every entry to be back at zero.
    std::map<KodrinBaseSpec*, int> uses;

  private:
    // An opaque handle per KUID, never dereferenced.
    KodrinBaseSpec* Handle(const KUID& kuid) {
        // The address of the KUID's map entry serves as the handle. std::map keeps element
        // addresses stable across inserts, so one KUID keeps the same pointer for the whole test.
        return reinterpret_cast<KodrinBaseSpec*>(&tokens_[kuid]);
    }
    std::map<KUID, char> tokens_;
};

// kAsset is the KUID the tests create. kOther is what the tests hand back as the resolution, as
// the kuid-table's "alpha" entry, as the parent and as the first dependency.
const KUID kAsset(100, 1, 0);
const KUID kOther(100, 2, 0);

// A KUID answered in the stream form of request 26.
Bytes KuidReply(const KUID& kuid) {
    return KuidBytes(kuid.userId, kuid.contentId, kuid.version);
}

class AssetNativesTest : public nativetest::ScriptCallTest {
  protected:
    // Resolutions are forgotten first, so a KUID cached by an earlier test cannot spare a request
    // 26. Echo makes every KUID resolve to itself unless a test queues its own answer. The specs
    // are installed only after the script has loaded.
    void SetUp() override {
        GSOAsset::ForgetResolutions();
        daemon_.Start();
        daemon_.Echo(26);
        LoadScript(kAssetScript);
        SetNativeSpecs(&specs_);
    }
    // The test's held references are released and the script test torn down while the specs are
    // still installed. Only after the specs are detached are their use counts checked. Then the
    // rig stops and resolutions are forgotten for the next test.
    void TearDown() override {
        for (GSSlot* held : held_)
            GSReleaseReference(held);
        ScriptCallTest::TearDown();
        SetNativeSpecs(nullptr);
        for (const auto& [spec, uses] : specs_.uses)
            EXPECT_EQ(uses, 0) << "every spec use is given back";
        daemon_.Stop();
        GSOAsset::ForgetResolutions();
    }

    // The asset object of the KUID, held by the test until it ends.
    GSOAsset* Asset(const KUID& kuid) {
        // Create gives null for the null KUID and for a KUID that resolves to the null KUID. Only
        // a real object's instance is kept for release in TearDown.
        GSOAsset* asset = GSOAsset::Create(&context_, kuid);
        if (asset) held_.push_back(asset->GetInstance());
        return asset;
    }
    // The asset kAsset, its config holding a kuid-table of "alpha" (kOther) and "beta".
    GSOAsset* AssetWithKuidTable() {
        // The names are stored in lower case. Look-ups for "ALPHA" and "Alpha" still find kOther,
        // so the native compares names without regard to case.
        ACSChunkRef table;
        table.SetNamedTagKUID(Kiv::PString("alpha"), kOther);
        table.SetNamedTagKUID(Kiv::PString("beta"), KUID(7, 7, 0));
        // Writing into specs_.configs[kAsset] before Asset() runs is what gives kAsset a spec, and
        // the table is read from that config.
        specs_.configs[kAsset].SetNamedSoup(Kiv::PString("kuid-table"), table);
        return Asset(kAsset);
    }
    // The object as a call argument (the call takes its own count).
    static GSSlot Arg(GSObject* object) {
        // The added reference is the one the call consumes, so the test's own hold on the object
        // outlives the call.
        GSAddReference(object->GetInstance());
        return GSPointerSlot(object->GetInstance());
    }
    // The object a call answered, held by the test until it ends; null for a null answer.
    template <class T> T* CallObject(const std::string& signature, std::vector<GSSlot> arguments) {
        GSSlot result{};
        EXPECT_TRUE(Call(signature, &result, std::move(arguments))) << signature << LogText();
        // A null answer arrives as a null pointer in result.p. Otherwise the reference is kept in
        // held_ for TearDown to release, and NativeObjectAs gives the native object behind it.
        auto* reference = static_cast<GSSlot*>(result.p);
        if (!reference) return nullptr;
        held_.push_back(reference);
        return NativeObjectAs<T>(reference);
    }
    // A record reply for kAsset.
    template <class Fill> void AnswerRecord(Fill fill) {
        // Fields that fill leaves alone keep AssetRecordReply's defaults, for example favourite
        // 255 and valid true.
        nativetest::AssetRecordReply record;
        fill(record);
        daemon_.Answer(21, nativetest::RecordBytes(kAsset, record));
    }
    // A script string as a call argument.
    GSSlot Text(const char* text) {
        // The new string's reference goes straight into the slot, and the call takes it.
        return GSPointerSlot((new GSString(&context_, Kiv::String(text)))->GetReference());
    }
    static GSSlot Float(float value) {
        GSSlot slot{};
        slot.f = value;
        return slot;
    }

    nativetest::DaemonRig daemon_;
    ConfigSpecs specs_;
    std::vector<GSSlot*> held_;
};

// The daemon resolves kAsset to kOther, so the object carries kOther. Asking for kOther, or for
// kAsset again, gives that same object. Only one request 26 is sent, and its payload is kAsset
// itself.
TEST_F(AssetNativesTest, OneObjectPerContextAndResolvedKUIDAfterOneResolution) {
    daemon_.Answer(26, KuidReply(kOther));
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetAssetKUID(), kOther) << "the object is the resolved KUID's";
    EXPECT_EQ(Asset(kOther), asset);
    EXPECT_EQ(Asset(kAsset), asset);
    EXPECT_EQ(daemon_.Count(26), 1u);
    EXPECT_EQ(daemon_.OnlyPayload(26), KuidReply(kAsset));

    // A second context resolves again through the echo and gets its own object. The test releases
    // that object itself, because it is not in held_.
    GSContext other;
    GSOAsset* elsewhere = GSOAsset::Create(&other, kAsset);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_NE(elsewhere, asset) << "another context has its own object";
    GSReleaseReference(elsewhere->GetInstance());
    EXPECT_EQ(GSOAsset::Create(&context_, KUID()), nullptr);
}

TEST_F(AssetNativesTest, AKUIDResolvingToTheNullKUIDGivesNoObjectAndIsNotAskedAgain) {
    // The null resolution is remembered. The second Create gives null without sending another
    // request 26.
    daemon_.Answer(26, KuidReply(KUID()));
    EXPECT_EQ(Asset(kAsset), nullptr);
    EXPECT_EQ(Asset(kAsset), nullptr);
    EXPECT_EQ(daemon_.Count(26), 1u);
}

TEST_F(AssetNativesTest, TheKuidTableGivesKUIDsAndOneAssetObjectPerEntry) {
    GSOAsset* asset = AssetWithKuidTable();
    ASSERT_NE(asset, nullptr);
    // "ALPHA" still finds the entry stored as "alpha".
    const auto* kuid =
        CallObject<GSOKUID>("$KUID@Test::Lookup(Asset,string)", {Arg(asset), Text("ALPHA")});
    ASSERT_NE(kuid, nullptr);
    EXPECT_EQ(kuid->Value(), kOther);
    GSOAsset* first =
        CallObject<GSOAsset>("$Asset@Test::Find(Asset,string)", {Arg(asset), Text("alpha")});
    GSOAsset* second =
        CallObject<GSOAsset>("$Asset@Test::Find(Asset,string)", {Arg(asset), Text("Alpha")});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetAssetKUID(), kOther);
}

TEST_F(AssetNativesTest, ANameMissingFromTheKuidTableStopsTheScriptListingTheNames) {
    GSOAsset* asset = AssetWithKuidTable();
    ASSERT_NE(asset, nullptr);
    // The refusal text names the asked name in lower case ("Gamma" becomes 'gamma'). It lists
    // every entry in quotes, each followed by a space. Find and Lookup both stop with this same
    // "Asset.FindKUID>" text.
    const std::string text = "Asset.FindKUID> unable to find 'gamma' in kuid-table\nAvailable "
                             "kuids are: \"alpha\" \"beta\" ";
    ExpectStopped("$Asset@Test::Find(Asset,string)", text, {Arg(asset), Text("Gamma")});
    ExpectStopped("$KUID@Test::Lookup(Asset,string)", text, {Arg(asset), Text("gamma")});
    // An empty name is refused with a text of its own. Parameters are counted from 1 among the
    // native's own arguments, so the name is parameter 1.
    ExpectStopped("$KUID@Test::Lookup(Asset,string)", "empty string at parameter 1",
                  {Arg(asset), Text("")});
}

// Without a spec, both table look-ups answer null instead of stopping the script, and there is no
// string table.
TEST_F(AssetNativesTest, AnAssetWithoutSpecHasNoTableEntriesAndNoStringTable) {
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallObject<GSOKUID>("$KUID@Test::Lookup(Asset,string)", {Arg(asset), Text("alpha")}),
              nullptr);
    EXPECT_EQ(CallObject<GSOAsset>("$Asset@Test::Find(Asset,string)", {Arg(asset), Text("alpha")}),
              nullptr);
    EXPECT_EQ(CallObject<GSObject>("$StringTable@Test::Table(Asset)", {Arg(asset)}), nullptr);
    // An empty config for kOther is enough to give it a spec, and with it a string table.
    specs_.configs[kOther] = ACSChunkRef();
    GSOAsset* scripted = Asset(kOther);
    EXPECT_NE(CallObject<GSObject>("$StringTable@Test::Table(Asset)", {Arg(scripted)}), nullptr);
}

TEST_F(AssetNativesTest, TheRecordIsFetchedOnceWithAllDetailsAndServesEveryField) {
    // One record serves every field. Texts reads them back in the order name, creator, era,
    // region.
    AnswerRecord([](nativetest::AssetRecordReply& r) {
        r.name = "Wagon";
        r.region = "UK";
        r.creator = "ann";
        r.era = "1950s";
        r.build = 3.3f;
    });
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallString("$string@Test::Texts(Asset)", {Arg(asset)}), "Wagon|ann|1950s|UK");
    // Builds up to the record's 3.3 are supported and 3.31 is not. A NaN argument passes, as build
    // 0 would.
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)", {Arg(asset), Float(3.3f)}), 1);
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)", {Arg(asset), Float(3.31f)}), 0);
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)", {Arg(asset), Float(2.0f)}), 1);
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)",
                      {Arg(asset), Float(std::numeric_limits<float>::quiet_NaN())}),
              1)
        << "NaN counts as build 0";
    // All of these calls share one request 21. Its payload is the KUID followed by a 32-bit word
    // with every bit set.
    EXPECT_EQ(daemon_.OnlyPayload(21), Concat({KuidReply(kAsset), Le32(0xFFFFFFFFu)}));
    // GetKUID gives kAsset, which resolves to itself through the echo here.
    const auto* kuid = CallObject<GSOKUID>("$KUID@Test::Kuid(Asset)", {Arg(asset)});
    ASSERT_NE(kuid, nullptr);
    EXPECT_EQ(kuid->Value(), kAsset);
}

TEST_F(AssetNativesTest, SettingTheFavouriteFetchesTheRecordAgain) {
    // A stored favourite of 4 reads as true. Setting the favourite sends request 50 with the KUID
    // and a byte 1, then fetches the record again. The new record's 3 reads as false although true
    // was set, so GetIsFavorite answers from the refetched record. Later, 5 reads as true.
    AnswerRecord([](nativetest::AssetRecordReply& r) { r.favourite = 4; });
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallInt("$bool@Test::Favourite(Asset)", {Arg(asset)}), 1);
    daemon_.Answer(50, {});
    AnswerRecord([](nativetest::AssetRecordReply& r) { r.favourite = 3; });
    Call("$void@Test::SetFavourite(Asset,bool)", nullptr, {Arg(asset), nativetest::Int(1)});
    EXPECT_EQ(daemon_.OnlyPayload(50), Concat({KuidReply(kAsset), Byte(1)}));
    EXPECT_EQ(CallInt("$bool@Test::Favourite(Asset)", {Arg(asset)}), 0);
    EXPECT_EQ(daemon_.Count(21), 2u);
    AnswerRecord([](nativetest::AssetRecordReply& r) { r.favourite = 5; });
    Call("$void@Test::SetFavourite(Asset,bool)", nullptr, {Arg(asset), nativetest::Int(1)});
    EXPECT_EQ(CallInt("$bool@Test::Favourite(Asset)", {Arg(asset)}), 1);
}

TEST_F(AssetNativesTest, AFailedRecordFetchCountsAsLoadedAndAnswersFalse) {
    // valid is false, so the record counts as loaded but answers nothing. Supports refuses even
    // 1.0 against the 3.3 in that record.
    AnswerRecord([](nativetest::AssetRecordReply& r) {
        r.favourite = 4;
        r.build = 3.3f;
        r.valid = false;
    });
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)", {Arg(asset), Float(1.0f)}), 0);
    // The refetch after the favourite change is answered with an empty reply. After it, favourite
    // and build still read false, and no third request 21 follows.
    daemon_.Answer(21, {});
    Call("$void@Test::SetFavourite(Asset,bool)", nullptr, {Arg(asset), nativetest::Int(0)});
    EXPECT_EQ(CallInt("$bool@Test::Favourite(Asset)", {Arg(asset)}), 0);
    EXPECT_EQ(CallInt("$bool@Test::Supports(Asset,float)", {Arg(asset), Float(1.0f)}), 0);
    EXPECT_EQ(daemon_.Count(21), 2u) << "a failed fetch is not repeated";
}

TEST_F(AssetNativesTest, TheParentIsTheAssetOfTheRecordsParentKUID) {
    // Parent gives the object for the record's parent KUID, the same object that Asset(kOther)
    // gives later.
    AnswerRecord([](nativetest::AssetRecordReply& r) { r.parent = kOther; });
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    GSOAsset* parent = CallObject<GSOAsset>("$Asset@Test::Parent(Asset)", {Arg(asset)});
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetAssetKUID(), kOther);
    EXPECT_EQ(Asset(kOther), parent);
}

TEST_F(AssetNativesTest, TheConfigSoupIsFetchedOnceSharedAndLocked) {
    ACSChunkRef config;
    config.SetNamedTagString(Kiv::PString("kind"), "scenery");
    config.SetNamedTagString(Kiv::PString("info-url"), "http://x");
    // Request 20 is answered with a two-tag config. Both ConfigTags calls count 2 from one
    // request, and writing into that soup stops the script with the locked-parent text.
    daemon_.Answer(20, SoupBytes(config));
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallInt("$int@Test::ConfigTags(Asset)", {Arg(asset)}), 2);
    EXPECT_EQ(CallInt("$int@Test::ConfigTags(Asset)", {Arg(asset)}), 2);
    EXPECT_EQ(daemon_.Count(20), 1u);
    ExpectStopped("$void@Test::ChangeConfig(Asset)", "Soup.SetNamedTag> parent soup is locked",
                  {Arg(asset)});
}

TEST_F(AssetNativesTest, DescriptionInfoURLAndModificationAreAskedOnEveryCall) {
    ACSChunkRef config;
    config.SetNamedTagString(Kiv::PString("info-url"), "http://x");
    // Each Asked call sends requests 20, 28 and 21 again. The description comes from request 28
    // and the info URL from the config's "info-url" tag.
    daemon_.Answer(20, SoupBytes(config));
    daemon_.Answer(28, Str("A wagon"));
    daemon_.Answer(21, nativetest::RecordBytes(kAsset, {}));
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(CallString("$string@Test::Asked(Asset)", {Arg(asset)}), "A wagon|http://x|no");
    EXPECT_EQ(CallString("$string@Test::Asked(Asset)", {Arg(asset)}), "A wagon|http://x|no");
    EXPECT_EQ(daemon_.Count(20), 2u);
    EXPECT_EQ(daemon_.Count(28), 2u);
    const std::vector<Bytes> records = daemon_.Payloads(21);
    ASSERT_EQ(records.size(), 2u);
    // Unlike the full record fetch, the word after the KUID here is 8.
    EXPECT_EQ(records[0], Concat({KuidReply(kAsset), Le32(8)})) << "the flags only";
}

TEST_F(AssetNativesTest, TheDependencyListIsALockedListOfTheDaemonsAnswer) {
    // The reply is a 32-bit count of 2 followed by the two KUIDs. The request carries a count of 1
    // and kAsset, and the list comes back locked.
    daemon_.Answer(42, Concat({Le32(2), KuidReply(kOther), KuidReply(KUID(7, 7, 0))}));
    GSOAsset* asset = Asset(kAsset);
    ASSERT_NE(asset, nullptr);
    const auto* list = CallObject<GSOKUIDList>("$KUIDList@Test::Dependencies(Asset)", {Arg(asset)});
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Locked());
    ASSERT_EQ(list->Items().Count(), 2);
    EXPECT_EQ(daemon_.OnlyPayload(42), Concat({Le32(1), KuidReply(kAsset)}));
}

class AssetImageTest : public AssetNativesTest {
  protected:
    // The same picture is written inside the "asset" folder and as secret.tga beside it, so a name
    // that climbed out would find a real file. Request 30 answers handle 9, the base folder and
    // the subfolder "asset". Request 31, the close, is answered empty.
    void SetUp() override {
        AssetNativesTest::SetUp();
        const std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0,  0,    0, 0, 0, 0,
                                          0, 1, 0, 1, 0, 32, 0x28, 1, 2, 3, 4};
        folder_.Write("asset/pic.tga", tga);
        folder_.Write("secret.tga", tga);
        daemon_.Answer(30, Concat({Le64(9), PStr(folder_.Path()), Str("asset")}));
        daemon_.Answer(31, {});
        daemon_.Answer(32, Concat({PStr(folder_.Path()), Str("asset")}));
        asset_ = Asset(kAsset);
        ASSERT_NE(asset_, nullptr);
    }
    GSOImage* Load(const char* name) {
        // Each call passes asset_ with its own added reference and a new script string.
        return CallObject<GSOImage>("$Image@Test::Load(Asset,string)", {Arg(asset_), Text(name)});
    }
    GSOAsset* asset_ = nullptr;
};

TEST_F(AssetImageTest, AnImageOfTheAssetIsLoadedByItsLowerCasedNameAndTheHandleClosed) {
    // "PIC.TGA" finds pic.tga because the name is lower-cased. Request 30 carries the KUID and a
    // byte 0, and request 31 closes handle 9.
    GSOImage* image = Load("PIC.TGA");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Bitmap(), nullptr);
    EXPECT_EQ(image->Bitmap()->GetWidth(), 1u);
    EXPECT_EQ(daemon_.OnlyPayload(30), Concat({KuidReply(kAsset), Byte(0)}));
    EXPECT_EQ(daemon_.OnlyPayload(31), Le64(9));
}

TEST_F(AssetImageTest, AFileThatDoesNotLoadGivesNullAndStillClosesTheHandle) {
    // A missing file still costs one open and one close.
    EXPECT_EQ(Load("none.tga"), nullptr);
    EXPECT_EQ(daemon_.Count(30), 1u);
    EXPECT_EQ(daemon_.Count(31), 1u);
}

TEST_F(AssetImageTest, ANameLeavingTheAssetsFolderGivesNullWithoutOpeningTheAsset) {
    // Each name climbs out with "..", uses either slash, starts at a root, or ends at the base
    // folder itself ("x/.."). Every one is refused before request 30 is sent.
    for (const char* name : {"../secret.tga", "asset/../../secret.tga", "..\\secret.tga",
                             "/etc/secret.tga", "\\secret.tga", "x/.."}) {
        EXPECT_EQ(Load(name), nullptr) << name;
    }
    EXPECT_EQ(daemon_.Count(30), 0u);
}

TEST_F(AssetImageTest, AnOpenAssetWithoutAFolderGivesNullAndIsClosed) {
    // The open succeeds with handle 9 but names no folder. Nothing is loaded, yet handle 9 is
    // still closed.
    daemon_.Answer(30, Concat({Le64(9), PStr(""), Str("")}));
    EXPECT_EQ(Load("pic.tga"), nullptr);
    EXPECT_EQ(daemon_.OnlyPayload(31), Le64(9));
}

TEST_F(AssetImageTest, AnAssetTheDaemonCannotOpenGivesNullAndClosesNothing) {
    // A handle of all ones means the open failed, so no request 31 follows.
    daemon_.Answer(30, Concat({Le64(static_cast<uint64_t>(-1)), PStr(""), Str("")}));
    EXPECT_EQ(Load("pic.tga"), nullptr);
    EXPECT_EQ(daemon_.Count(31), 0u);
}

} // namespace
