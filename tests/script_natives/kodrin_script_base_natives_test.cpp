// The KodrinScriptBase natives through script calls in a context whose host records its
// hooks, against the in-process stand-in daemon: the filter of each asset query compared
// with groups built by hand, the arrays they give, argument refusals, the library look-up,
// the system call, URL opening, the script log and the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "daemon_rig.h"
#include "engine_log_capture.h"
#include "foundation/jobs/job_timing.h"
#include "link/kav/kav_filter_bool.h"
#include "link/kav/kav_filter_group.h"
#include "link/kav/kav_filter_string.h"
#include "native_script_support.h"
#include "script_natives/gso_asset.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/gso_soup.h"
#include "script_natives/kodrin_script_context.h"
#include "script_natives/native_arguments.h"
#include "script_runtime/gs_array.h"
#include "script_runtime/gs_router.h"

namespace {

constexpr const char* kKodrinScript = R"(include "kodrin.gs"
include "constructors.gs"
class Test {
  public Asset[] List(string k) { return KodrinScriptBase.GetAssetList(k); }
  public Asset[] ListTokens(string k, string t) { return KodrinScriptBase.GetAssetList(k, t); }
  public KUID[] Search(string t, bool l) { return KodrinScriptBase.SearchAssets(t, l); }
  public Asset[] Updated() { return KodrinScriptBase.FindUpdatedAssets(); }
  public Library Lib(KUID k) { return KodrinScriptBase.GetLibrary(k); }
  public Asset Find(KUID k) { return KodrinScriptBase.FindAsset(k); }
  public int SystemCall(string n) {
    Soup s = ConstructorsBase.NewSoup();
    s.SetNamedTag("sent", 1);
    Soup r = KodrinScriptBase.KodrinSystemCall(n, s);
    int locked = 0;
    if (r.IsLocked()) locked = 1;
    return locked * 10 + r.CountTags();
  }
  public bool Open(string u) { return KodrinScriptBase.OpenURL(u); }
  public void Log(string t) { KodrinScriptBase.Log(t); }
  public float Seconds() { return KodrinScriptBase.GetSeconds(); }
};
)";

// A host that records its hooks; with answerCalls it answers system calls itself.
class RecordingHost : public KodrinScriptContext {
  public:
    // Gives the context a fresh router and no ZRI object, so this host depends only on the hooks
    // it overrides below.
    RecordingHost() : KodrinScriptContext(std::make_unique<GSRouter>(), nullptr) {}
    // With answerCalls off, the base context's own SystemCall answers. Otherwise the call is
    // recorded as "name:tagcount" and the answer holds two tags, so the script's SystemCall
    // returns 12 once the answer is locked.
    ACSChunkRef SystemCall(const Kiv::PString& name, const ACSChunkRef& soup) override {
        if (!answerCalls) return KodrinScriptContext::SystemCall(name, soup);
        calls.push_back(std::string(name.View()) + ":" + std::to_string(soup.CountTags()));
        ACSChunkRef answer;
        answer.SetNamedTagString(Kiv::PString("one"), "1");
        answer.SetNamedTagString(Kiv::PString("two"), "2");
        return answer;
    }
    // Records the URL text exactly as received and answers true, so Open returns 1 and the test
    // can compare the recorded text byte for byte.
    bool OpenURL(const Kiv::PString& url) override {
        urls.emplace_back(url.View());
        return true;
    }

    bool answerCalls = false;
    std::vector<std::string> calls;
    std::vector<std::string> urls;
};

// The filter conditions by their type numbers.
namespace condition {
// kCategoryList is the type of the one string condition, which carries the category text. The
// other types are boolean conditions.
constexpr int32_t kLocal = 0, kLocallyAvailable = 3, kUpToDate = 4, kObsolete = 5,
                  kLocallyEnabled = 10, kFaulty = 13, kListingPrivilege = 16, kCompatible = 19,
                  kCategoryList = 1;
}

// A filter group written by hand: Is appends a condition, Not a negated subgroup holding it.
class HandGroup {
  public:
    // Conditions are appended in call order and Payload writes them in that order. The chain of
    // Is, Not and Categories calls must therefore follow the order in which the native builds its
    // filter, or the byte comparison fails.
    HandGroup& Is(int32_t type) {
        group_->Append(std::make_unique<KAVFilterElementBool>(type));
        return *this;
    }
    HandGroup& Not(int32_t type) {
        KAVFilterElementGroup::OpenSubgroup(*group_, std::make_unique<KAVFilterElementBool>(type));
        return *this;
    }
    HandGroup& Categories(const char* text) {
        group_->Append(
            std::make_unique<KAVFilterElementString>(condition::kCategoryList, Kiv::PString(text)));
        return *this;
    }
    // The payload of request 2 that carries the group.
    Bytes Payload() const {
        // The group is serialised into a buffer and the written bytes are copied out. Comparing
        // these with the daemon's recorded payload checks the whole filter, including condition
        // order, rather than only the assets it selects.
        BufferStream stream;
        KAVFilterElement::Write(stream.Stream(), group_.get());
        const Kiv::DynamicBuffer& buffer = stream.Buffer();
        return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    }

  private:
    std::unique_ptr<KAVFilterElementGroup> group_ = std::make_unique<KAVFilterElementGroup>();
};

// The listed conditions that both asset lists start with.
HandGroup ListedAssets() {
    using namespace condition;
    HandGroup group;
    // Both asset lists start with this fixed order: local, locally available, locally enabled,
    // listing privilege, not obsolete, compatible.
    group.Is(kLocal)
        .Is(kLocallyAvailable)
        .Is(kLocallyEnabled)
        .Is(kListingPrivilege)
        .Not(kObsolete)
        .Is(kCompatible);
    return group;
}

Bytes KuidReply(const KUID& kuid) {
    return KuidBytes(kuid.userId, kuid.contentId, kuid.version);
}

Bytes KuidListReply(const std::vector<KUID>& kuids) {
    // A list reply is a little-endian 32-bit count followed by each KUID in turn. For example,
    // {kA, kGone, kB} gives the count 3 and then three KUID blocks.
    Bytes reply = Le32(static_cast<uint32_t>(kuids.size()));
    for (const KUID& kuid : kuids)
        reply = Concat({reply, KuidReply(kuid)});
    return reply;
}

class KodrinScriptBaseTest : public nativetest::ScriptCallTestOn<RecordingHost> {
  protected:
    void SetUp() override {
        // Cached resolutions are cleared both here and in TearDown. Otherwise a KUID resolved in
        // one test could skip request 26 in the next.
        GSOAsset::ForgetResolutions();
        daemon_.Start();
        // Request 26 carrying kGone is answered with the null KUID. This is what makes kGone
        // unresolvable, so the asset lists drop it.
        daemon_.Echo(26, {{KuidReply(kGone), KuidReply(KUID())}});
        LoadScript(kKodrinScript);
        GSLibrary* library = machine_.GetLibraryByName("kodrin.gsl");
        GSClass* base = library ? library->FindClass("KodrinScriptBase") : nullptr;
        // Every native is reached through the KodrinScriptBase static instance, so the test stops
        // here if the library or that instance is missing.
        ASSERT_NE(base ? context_.GetStaticInstance(base) : nullptr, nullptr);
        heapBefore_ = GSContextNamedHeap().BytesInUse();
    }
    void TearDown() override {
        // The references kept by CallArray and FindAsset are released before the base teardown.
        // The daemon stops only after the script side is gone.
        for (GSSlot* held : held_)
            GSReleaseReference(held);
        ScriptCallTest::TearDown();
        daemon_.Stop();
        GSOAsset::ForgetResolutions();
    }

    // The array a call answered, held by the test until it ends.
    GSArray* CallArray(const std::string& signature, std::vector<GSSlot> arguments = {}) {
        GSSlot result{};
        EXPECT_TRUE(Call(signature, &result, std::move(arguments))) << signature << LogText();
        // The result's p is a reference slot. A null result returns nullptr and holds nothing. A
        // non-null one is kept until TearDown, so the array stays alive while the test reads it.
        auto* reference = static_cast<GSSlot*>(result.p);
        if (!reference) return nullptr;
        held_.push_back(reference);
        return NativeObjectAs<GSArray>(reference);
    }
    // The KUIDs of the array's Asset or KUID objects, in order.
    static std::vector<KUID> KUIDsOf(const GSArray* array) {
        std::vector<KUID> kuids;
        // A null array yields an empty vector. Each element is tried as an Asset and then as a
        // KUID, so one helper reads both Asset[] and KUID[] results.
        for (int32_t i = 0; array && i < array->Count(); ++i) {
            GSSlot* element = static_cast<GSSlot*>(array->Elements()[i].p);
            if (const auto* asset = NativeObjectAs<GSOAsset>(element))
                kuids.push_back(asset->GetAssetKUID());
            if (const auto* kuid = NativeObjectAs<GSOKUID>(element)) kuids.push_back(kuid->Value());
        }
        return kuids;
    }
    GSSlot Text(const char* text) {
        // A new GSString is created in this context, and its reference is passed as the argument
        // slot.
        return GSPointerSlot((new GSString(&context_, Kiv::String(text)))->GetReference());
    }
    GSSlot KuidArg(const KUID& kuid) {
        return GSPointerSlot(GSOKUID::Create(kuid, &context_)->GetInstance());
    }

    static inline const KUID kA{100, 1, 0};
    static inline const KUID kB{100, 2, 0};
    static inline const KUID kGone{100, 3, 0}; // resolves to the null KUID
    nativetest::DaemonRig daemon_;
    std::vector<GSSlot*> held_;
};

TEST_F(KodrinScriptBaseTest, TheAssetListOfAKindLeavesOutFaultyAssetsAndKeepsNoGaps) {
    // The daemon lists kA, kGone and kB. kGone resolves to the null KUID and is dropped, and a
    // count of 2 shows that no null entry is left in its place. The expected payload adds "not
    // faulty" and the category "SLIB" for the kind "Library".
    daemon_.Answer(2, KuidListReply({kA, kGone, kB}));
    const GSArray* assets = CallArray("$Asset[]@Test::List(string)", {Text("Library")});
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(KUIDsOf(assets), (std::vector<KUID>{kA, kB}));
    EXPECT_EQ(assets->Count(), 2);
    EXPECT_EQ(daemon_.OnlyPayload(2),
              ListedAssets().Not(condition::kFaulty).Categories("SLIB").Payload());
}

// With tokens, the filter has no "not faulty" condition. The tokens are upper-cased and appended
// as ";#ABC" after the kind's category. "LIBRARY" still maps to SLIB, so the kind is matched
// regardless of case.
TEST_F(KodrinScriptBaseTest, TheAssetListWithTokensExtendsTheCategoriesAndKeepsFaultyAssets) {
    daemon_.Answer(2, KuidListReply({kB}));
    const GSArray* assets =
        CallArray("$Asset[]@Test::ListTokens(string,string)", {Text("LIBRARY"), Text("abc")});
    EXPECT_EQ(KUIDsOf(assets), std::vector<KUID>{kB});
    EXPECT_EQ(daemon_.OnlyPayload(2), ListedAssets().Categories("SLIB;#ABC").Payload());
}

TEST_F(KodrinScriptBaseTest, AKindWithoutCategoryMakesNoQueryAndGivesAnEmptyArrayWithAWarning) {
    // An unknown kind sends no request 2 at all, even though an answer is queued. The native
    // returns an empty array rather than null and logs the kind in lower case.
    daemon_.Answer(2, KuidListReply({kA}));
    nativetest::EngineLogCapture log;
    const GSArray* assets = CallArray("$Asset[]@Test::List(string)", {Text("Nonsense")});
    ASSERT_NE(assets, nullptr) << "an empty array, not null";
    EXPECT_EQ(assets->Count(), 0);
    EXPECT_EQ(daemon_.Count(2), 0u);
    EXPECT_EQ(log.Text(), "World.GetAssetList> warning: found zero assets of type 'nonsense'\n");
}

TEST_F(KodrinScriptBaseTest, SearchAssetsRestrictsToLocalAssetsOnlyWhenAsked) {
    using namespace condition;
    // Both searches get the same reply but send different filters. With local set to 0 the filter
    // keeps only listing privilege, not obsolete and compatible. With 1 it is the full listed set.
    // In both, the text is upper-cased to "TR;LOCO".
    daemon_.Answer(2, KuidListReply({kA, kB}));
    nativetest::EngineLogCapture log;
    const GSArray* everywhere =
        CallArray("$KUID[]@Test::Search(string,bool)", {Text("tr;loco"), nativetest::Int(0)});
    EXPECT_EQ(KUIDsOf(everywhere), (std::vector<KUID>{kA, kB}));
    const GSArray* local =
        CallArray("$KUID[]@Test::Search(string,bool)", {Text("tr;loco"), nativetest::Int(1)});
    EXPECT_EQ(KUIDsOf(local), (std::vector<KUID>{kA, kB}));
    const std::vector<Bytes> payloads = daemon_.Payloads(2);
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0], HandGroup()
                               .Is(kListingPrivilege)
                               .Not(kObsolete)
                               .Is(kCompatible)
                               .Categories("TR;LOCO")
                               .Payload());
    EXPECT_EQ(payloads[1], ListedAssets().Categories("TR;LOCO").Payload());
    // KUID arrays are built from the reply directly, so no request 26 is made.
    EXPECT_EQ(daemon_.Count(26), 0u) << "KUID objects need no resolution";
    daemon_.Answer(2, KuidListReply({}));
    EXPECT_EQ(
        CallArray("$KUID[]@Test::Search(string,bool)", {Text("x"), nativetest::Int(0)})->Count(),
        0);
    // Unlike an unknown kind in GetAssetList, an empty search result logs nothing.
    EXPECT_EQ(log.Text(), "") << "an empty search is not a warning";
}

TEST_F(KodrinScriptBaseTest, UpdatedAssetsAreLocalAndNeitherObsoleteNorUpToDate) {
    using namespace condition;
    // The reply order kB, kA is kept in the array. The filter is local, not obsolete and not up to
    // date, with each negation in its own subgroup.
    daemon_.Answer(2, KuidListReply({kB, kA}));
    EXPECT_EQ(KUIDsOf(CallArray("$Asset[]@Test::Updated()")), (std::vector<KUID>{kB, kA}));
    EXPECT_EQ(daemon_.OnlyPayload(2),
              HandGroup().Is(kLocal).Not(kObsolete).Not(kUpToDate).Payload());
}

TEST_F(KodrinScriptBaseTest, EmptyOrNullTextsAndObjectsAreRefused) {
    ExpectStopped("$Asset[]@Test::List(string)", "empty string at parameter 1", {Text("")});
    ExpectStopped("$Asset[]@Test::ListTokens(string,string)", "empty string at parameter 2",
                  {Text("library"), Text("")});
    ExpectStopped("$Library@Test::Lib(KUID)", "null object at parameter 1",
                  {GSPointerSlot(nullptr)});
    ExpectStopped("$Asset@Test::Find(KUID)", "null object at parameter 1",
                  {GSPointerSlot(nullptr)});
    ExpectStopped("$bool@Test::Open(string)", "null string at parameter 1",
                  {GSPointerSlot(nullptr)});
    EXPECT_EQ(daemon_.Count(2), 0u);
}

TEST_F(KodrinScriptBaseTest, GetLibraryOfTheNullKUIDIsSilentAndAnUnknownLibraryIsLogged) {
    nativetest::EngineLogCapture log;
    GSSlot result{};
    // The null KUID gives null without a log line. An unknown KUID also gives null but is logged,
    // with its version left out of the text.
    EXPECT_TRUE(Call("$Library@Test::Lib(KUID)", &result, {KuidArg(KUID())}));
    EXPECT_EQ(result.p, nullptr);
    EXPECT_EQ(log.Text(), "");
    nativetest::EngineLogCapture second;
    EXPECT_TRUE(Call("$Library@Test::Lib(KUID)", &result, {KuidArg(kA)}));
    EXPECT_EQ(result.p, nullptr);
    EXPECT_EQ(second.Text(),
              "KodrinScriptContext::GetScriptLibrary> unable to find Library <kuid:100:1>\n");
}

TEST_F(KodrinScriptBaseTest, FindAssetGivesTheContextsAssetObject) {
    GSSlot result{};
    ASSERT_TRUE(Call("$Asset@Test::Find(KUID)", &result, {KuidArg(kA)}));
    auto* reference = static_cast<GSSlot*>(result.p);
    held_.push_back(reference);
    GSOAsset* asset = NativeObjectAs<GSOAsset>(reference);
    ASSERT_NE(asset, nullptr);
    // Create for the same KUID in the same context returns the very object FindAsset gave. The
    // extra reference Create took is released at once.
    GSOAsset* again = GSOAsset::Create(&context_, kA);
    EXPECT_EQ(again, asset);
    GSReleaseReference(again->GetInstance());
}

TEST_F(KodrinScriptBaseTest, TheDefaultSystemCallLogsTheSoupAndGivesALockedEmptySoup) {
    nativetest::EngineLogCapture log;
    // 10 means a locked soup with no tags. The default hook returns an empty soup and writes the
    // argument soup, including its "sent" tag, to the engine log.
    EXPECT_EQ(CallInt("$int@Test::SystemCall(string)", {Text("save")}), 10);
    EXPECT_NE(log.Text().find("sent"), std::string::npos)
        << "the argument soup is written to the engine log";
}

TEST_F(KodrinScriptBaseTest, AHostsSystemCallAnswerIsLocked) {
    context_.answerCalls = true;
    // 12 means a locked soup with two tags. "Save:1" shows the name passed with its case unchanged
    // and the single "sent" tag. An empty name is refused before the host is reached, so calls
    // still holds one entry.
    EXPECT_EQ(CallInt("$int@Test::SystemCall(string)", {Text("Save")}), 12);
    EXPECT_EQ(context_.calls, std::vector<std::string>{"Save:1"});
    ExpectStopped("$int@Test::SystemCall(string)", "empty string at parameter 1", {Text("")});
    EXPECT_EQ(context_.calls.size(), 1u);
}

TEST_F(KodrinScriptBaseTest, OpenURLAsksTheHost) {
    // The URL reaches the host unchanged, format specifiers included.
    EXPECT_EQ(CallInt("$bool@Test::Open(string)", {Text("http://x/%s%n")}), 1);
    EXPECT_EQ(context_.urls, std::vector<std::string>{"http://x/%s%n"});
}

TEST_F(KodrinScriptBaseTest, LogPassesTheTextAsTheArgumentOfItsFormat) {
    // Because the text is the argument of a format, "%s" and "%n" are logged literally. Empty and
    // null texts each still log one empty line.
    EXPECT_TRUE(Call("$void@Test::Log(string)", nullptr, {Text("100% %s %n")}));
    EXPECT_TRUE(Call("$void@Test::Log(string)", nullptr, {Text("")}));
    EXPECT_TRUE(Call("$void@Test::Log(string)", nullptr, {GSPointerSlot(nullptr)}));
    EXPECT_EQ(gstest::LogLines(), (std::vector<std::string>{"100% %s %n", "", ""}));
}

TEST_F(KodrinScriptBaseTest, GetSecondsReadsTheJobClock) {
    // The clock is reset to 0 afterwards so later tests do not read 12.5.
    SetJobClock(12.5f);
    GSSlot result{};
    EXPECT_TRUE(Call("$float@Test::Seconds()", &result));
    EXPECT_EQ(result.f, 12.5f);
    SetJobClock(0.0f);
}

} // namespace
