// Security tokens: issuing, merging, validating and re-issuing, and the one native, which
// asks the specs of the granted assets whether they are locally modified.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <new>

#include "engine/log.h"
#include "native_script_support.h"
#include "script_natives/gso_security_token.h"
#include "script_natives/native_spec_access.h"
#include "script_natives/security_token_issuer.h"
#include "script_runtime/gs_array.h"

namespace {

// An issuer with a fixed KUID and context. Grants are keyed by the IssuerSerial it inherits, not
// by its KUID.
class Issuer : public SecurityTokenIssuer {
  public:
    Issuer(KUID kuid, GSContext* context) : kuid_(kuid), context_(context) {}
    KUID IssuerKUID() const override { return kuid_; }
    GSContext* IssuerContext() const override { return context_; }

  private:
    KUID kuid_;
    GSContext* context_;
};

// Specs for some KUIDs, each saying whether its asset is locally modified.
class ModifiedSpecs : public NativeSpecAccess {
  public:
    // Returns the address of the map's bool as if it were a spec, and counts one use for each spec
    // given out. An unknown KUID returns null and counts nothing. std::map nodes do not move, so
    // the address stays valid while entries are added.
    KodrinBaseSpec* GetKodrinBaseSpec(const KUID& kuid) override {
        auto found = modified.find(kuid);
        if (found == modified.end()) return nullptr;
        ++uses;
        return reinterpret_cast<KodrinBaseSpec*>(&found->second);
    }
    // Uses are counted up and down so the test can check that every spec taken was released.
    void AddUse(KodrinBaseSpec*) override { ++uses; }
    void ReleaseUse(KodrinBaseSpec*) override { --uses; }
    ACSChunkRef GetConfig(KodrinBaseSpec*) override { return ACSChunkRef(); }
    // Reads back the bool that GetKodrinBaseSpec passed off as a spec.
    bool IsLocallyModified(KodrinBaseSpec* spec) override { return *reinterpret_cast<bool*>(spec); }

    std::map<KUID, bool> modified;
    // Spec uses not yet released; it should return to 0 after each native call.
    int uses = 0;
};

using Rights = std::set<std::string>;

class SecurityTokenTest : public nativetest::ScriptCallTest {
  protected:
    // The script's only method forwards to the native under test.
    void SetUp() override {
        LoadScript("include \"securitytoken.gs\"\n"
                   "class Test { public bool Modified(SecurityToken t) { return "
                   "t.IsOwnerLocallyModified(); } };\n");
    }
    void TearDown() override {
        // Every array and token kept by the test is released before the base tear-down.
        for (GSObjectReference* made : made_)
            GSReleaseReference(made->GetReference());
        made_.clear();
        ScriptCallTest::TearDown();
    }

    // A string array of the rights; the test releases it at its end.
    GSArray* RightsArray(std::vector<const char*> rights) {
        auto* array = new GSArray(&context_, GSArray::kReferences);
        for (size_t i = 0; i < rights.size(); ++i) {
            // A null entry becomes a null element, which lets tests pass null rights.
            GSSlot* text =
                rights[i] ? (new GSString(&context_, rights[i]))->GetReference() : nullptr;
            array->SetObject(static_cast<int32_t>(i), text, false, nullptr);
        }
        // Kept in made_ so that TearDown releases it.
        made_.push_back(array);
        return array;
    }
    GSArray* TokenArray(std::vector<GSOSecurityToken*> tokens) {
        auto* array = new GSArray(&context_, GSArray::kReferences);
        for (size_t i = 0; i < tokens.size(); ++i)
            array->SetObject(static_cast<int32_t>(i),
                             tokens[i] ? tokens[i]->GetInstance() : nullptr, true, nullptr);
        made_.push_back(array);
        return array;
    }
    GSOSecurityToken* Kept(GSOSecurityToken* token) {
        // Null results are not kept, so TearDown never dereferences one.
        if (token) made_.push_back(token);
        return token;
    }
    GSOSecurityToken* Issue(const Issuer& issuer, const KUID& kuid,
                            std::vector<const char*> rights) {
        return Kept(
            GSOSecurityToken::Issue(kuid, &context_, &issuer, RightsArray(std::move(rights))));
    }
    // Grants are keyed first by the issuer's serial and then by asset KUID. Either key missing
    // gives an empty set.
    static Rights RightsOf(const GSOSecurityToken& token, const Issuer& issuer, const KUID& kuid) {
        Rights rights;
        const auto grants = token.AllGrants().find(issuer.IssuerSerial());
        if (grants == token.AllGrants().end()) return rights;
        const auto granted = grants->second.find(kuid);
        if (granted == grants->second.end()) return rights;
        for (const Kiv::PString& right : granted->second)
            rights.insert(std::string(right.View()));
        return rights;
    }

    std::vector<GSObjectReference*> made_;
    // Both issuers share the test's context but have distinct KUIDs and serials.
    Issuer a_{KUID(10, 1, 0), &context_};
    Issuer b_{KUID(20, 2, 0), &context_};
    const KUID asset_{30, 3, 0};
};

TEST_F(SecurityTokenTest, IssuedRightsAreValidOnlyForTheirIssuer) {
    // The repeated "read" and the null entry are dropped, leaving {read, write}.
    GSOSecurityToken* token = Issue(a_, asset_, {"read", "read", nullptr, "write"});
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(RightsOf(*token, a_, asset_), (Rights{"read", "write"}));
    EXPECT_TRUE(GSOSecurityToken::Validate(*token, &a_, asset_, Kiv::PString("read")));
    // The same rights are not valid for an issuer that did not grant them.
    EXPECT_FALSE(GSOSecurityToken::Validate(*token, &b_, asset_, Kiv::PString("read")));
    // A KUID differing only in its last field, here 1 instead of 0, is another asset.
    EXPECT_FALSE(GSOSecurityToken::Validate(*token, &a_, KUID(30, 3, 1), Kiv::PString("read")));
    EXPECT_FALSE(GSOSecurityToken::Validate(*token, &a_, asset_, Kiv::PString("delete")));
}

// An issuer made in the storage of a deleted one is another issuer: the old grants are not
// its own, and no issuer validates without one.
TEST_F(SecurityTokenTest, AnIssuerAtTheAddressOfADeletedOneInheritsNothing) {
    // Raw storage lets a second issuer be built at the same address as the first.
    alignas(Issuer) unsigned char storage[sizeof(Issuer)];
    auto* first = new (storage) Issuer(KUID(40, 4, 0), &context_);
    GSOSecurityToken* token = Issue(*first, asset_, {"read"});
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(GSOSecurityToken::Validate(*token, first, asset_, Kiv::PString("read")));
    // The first issuer's serial, kept for comparison after it is destroyed.
    const uint64_t firstSerial = first->IssuerSerial();
    first->~Issuer();
    auto* second = new (storage) Issuer(KUID(40, 4, 0), &context_);
    // The new issuer gets a larger serial even at the same address and with the same KUID.
    EXPECT_GT(second->IssuerSerial(), firstSerial);
    // Grants are keyed by serial, so the old grants are not the new issuer's.
    EXPECT_FALSE(GSOSecurityToken::Validate(*token, second, asset_, Kiv::PString("read")));
    EXPECT_EQ(GSOSecurityToken::ReIssueToken(*token, *second, asset_, RightsArray({"read"})),
              nullptr)
        << "it did not issue the token";
    second->~Issuer();
    // A null issuer validates nothing.
    EXPECT_FALSE(GSOSecurityToken::Validate(*token, nullptr, asset_, Kiv::PString("read")));
}

TEST_F(SecurityTokenTest, MergingUnitesTheGrants) {
    const KUID other(31, 3, 0);
    // b_ merges a null element and four tokens; the null is skipped.
    GSOSecurityToken* merged = Kept(GSOSecurityToken::Merge(
        b_, TokenArray({nullptr, Issue(a_, asset_, {"read"}), Issue(a_, asset_, {"write"}),
                        Issue(a_, other, {"x"}), Issue(b_, asset_, {"y"})})));
    ASSERT_NE(merged, nullptr);
    // Two tokens from a_ for the same asset merge into {read, write}.
    EXPECT_EQ(RightsOf(*merged, a_, asset_), (Rights{"read", "write"}));
    EXPECT_EQ(RightsOf(*merged, a_, other), (Rights{"x"}));
    EXPECT_EQ(RightsOf(*merged, b_, asset_), (Rights{"y"}));
    // An array holding only null gives no merged token.
    EXPECT_EQ(GSOSecurityToken::Merge(a_, TokenArray({nullptr})), nullptr);
}

// Re-issue: the issuer narrows only its grant to its own asset; a library granted
// "duplicate-token" for its own asset re-issues with an empty grant of its own; anyone else
// is refused with a log line that names its KUID.
TEST_F(SecurityTokenTest, ReIssueFollowsTheIssuerAndTheDuplicateRight) {
    // a_ grants both its own KUID and asset_ {read, write}.
    GSOSecurityToken* token =
        Kept(GSOSecurityToken::Merge(a_, TokenArray({Issue(a_, a_.IssuerKUID(), {"read", "write"}),
                                                     Issue(a_, asset_, {"read", "write"})})));
    ASSERT_NE(token, nullptr);
    GSOSecurityToken* narrowed =
        Kept(GSOSecurityToken::ReIssueToken(*token, a_, asset_, RightsArray({"read", "other"})));
    ASSERT_NE(narrowed, nullptr);
    EXPECT_EQ(RightsOf(*narrowed, a_, a_.IssuerKUID()), (Rights{"read"}));
    EXPECT_EQ(RightsOf(*narrowed, a_, asset_), (Rights{"read", "write"}));
    EXPECT_EQ(RightsOf(*token, a_, a_.IssuerKUID()), (Rights{"read", "write"}))
        << "the source is unchanged";
    // An empty list of rights gives no token.
    EXPECT_EQ(GSOSecurityToken::ReIssueToken(*token, a_, asset_, RightsArray({})), nullptr);

    // a_ grants "duplicate-token" to b_'s KUID, which lets b_ re-issue.
    GSOSecurityToken* duplicable = Issue(a_, b_.IssuerKUID(), {"duplicate-token"});
    GSOSecurityToken* copy =
        Kept(GSOSecurityToken::ReIssueToken(*duplicable, b_, asset_, RightsArray({"read"})));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->AllGrants().count(b_.IssuerSerial()), 1u);
    // b_'s re-issued token holds exactly one grant of its own.
    EXPECT_EQ(copy->AllGrants().at(b_.IssuerSerial()).size(), 1u);
    // That grant is for asset_ and holds no rights, although "read" was asked for.
    EXPECT_EQ(RightsOf(*copy, b_, asset_), Rights{});
    // The grant that allowed the duplicate is carried into the copy.
    EXPECT_EQ(RightsOf(*copy, a_, b_.IssuerKUID()), (Rights{"duplicate-token"}));
}

// The walk over the issuers stops at the first that granted "duplicate-token": the library
// itself, coming later, is not seen as an issuer, so its own grants give way to one empty
// grant for the asset asked for.
TEST_F(SecurityTokenTest, ReIssueStopsAtTheIssuerThatGrantedTheDuplicateRight) {
    const KUID other(32, 3, 0);
    // a_ must come before b_ in the walk, which the ordering of serials is taken to ensure.
    ASSERT_LT(a_.IssuerSerial(), b_.IssuerSerial());
    // The token holds a_'s duplicate right for b_, plus b_'s own grants for itself and for other.
    GSOSecurityToken* token = Kept(GSOSecurityToken::Merge(
        b_, TokenArray({Issue(a_, b_.IssuerKUID(), {"duplicate-token"}),
                        Issue(b_, b_.IssuerKUID(), {"read", "write"}), Issue(b_, other, {"x"})})));
    ASSERT_NE(token, nullptr);
    GSOSecurityToken* copy =
        Kept(GSOSecurityToken::ReIssueToken(*token, b_, asset_, RightsArray({"read"})));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->AllGrants().count(b_.IssuerSerial()), 1u);
    // b_'s read/write grant for itself and its x grant for other are gone.
    const auto& own = copy->AllGrants().at(b_.IssuerSerial());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.begin()->first, asset_);
    EXPECT_TRUE(own.begin()->second.empty());
    EXPECT_EQ(RightsOf(*copy, a_, b_.IssuerKUID()), (Rights{"duplicate-token"}));
}

TEST_F(SecurityTokenTest, AnUnauthorisedReIssueIsLoggedAndRefused) {
    // The log goes to a file in the scratch folder so its text can be read back.
    const std::filesystem::path log = std::filesystem::path(folder_.Path()) / "log.txt";
    Kiv::Options options;
    options.ProcessRaw(("-LogFile=" + log.string()).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));
    // A KUID with version 4 that was granted nothing on the token.
    const Issuer versioned(KUID(20, 2, 4), &context_);
    GSOSecurityToken* token = Issue(a_, asset_, {"read"});
    EXPECT_EQ(GSOSecurityToken::ReIssueToken(*token, versioned, asset_, RightsArray({"read"})),
              nullptr);
    // The log is shut down before the file is read.
    Kiv::Log::Shutdown();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The refusal line names the caller's KUID with its version, in kuid2 form.
    EXPECT_NE(
        text.find(
            "GSOSecurityToken::ReIssueToken> Unauthorised attempt made to re-issue security token "
            "(<kuid2:20:2:4>)"),
        std::string::npos)
        << text;
}

TEST_F(SecurityTokenTest, IsOwnerLocallyModifiedAsksTheGrantedAssetsSpecs) {
    ModifiedSpecs specs;
    // The native reaches specs through this object until it is reset at the end.
    SetNativeSpecs(&specs);
    // a_ merges grants for asset_ from a_ and for KUID(40,4,0) from b_, so both assets are asked
    // about.
    GSOSecurityToken* token = Kept(GSOSecurityToken::Merge(
        a_, TokenArray({Issue(a_, asset_, {"read"}), Issue(b_, KUID(40, 4, 0), {"read"})})));
    ASSERT_NE(token, nullptr);
    const auto modified = [&] {
        // Each call's argument gets its own added reference to the token's instance.
        GSAddReference(token->GetInstance());
        return CallInt("$bool@Test::Modified(SecurityToken)",
                       {GSPointerSlot(token->GetInstance())});
    };
    // Neither granted asset has a spec, so the answer is false (0).
    EXPECT_EQ(modified(), 0) << "no granted asset has a spec";
    specs.modified[asset_] = false;
    // A spec that is not modified still gives false.
    EXPECT_EQ(modified(), 0);
    specs.modified[KUID(40, 4, 0)] = true;
    // One modified asset among the grants is enough for true (1).
    EXPECT_EQ(modified(), 1);
    // Every spec the native took was released again.
    EXPECT_EQ(specs.uses, 0);
    // The spec access is reset so later tests do not see this local object.
    SetNativeSpecs(nullptr);
}

} // namespace
