// The script context without scripts: the delayed-initialisation protocol over the
// pending list, the look-up of library objects and the context's teardown.
#include "script_natives/kodrin_script_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_log_capture.h"
#include "script_runtime/gs_router.h"

namespace {

// Records each stage run into a shared journal; a stage may mark later stages done.
class JournalClient : public DelayedInitClient {
  public:
    // stage1Marks are flags set once stage 1 has run, letting a client mark later stages as
    // already done.
    JournalClient(std::vector<std::string>& journal, std::string name, uint8_t stage1Marks = 0)
        : journal_(journal), name_(std::move(name)), stage1Marks_(stage1Marks) {}
    void InitStage1() override {
        journal_.push_back(name_ + "1");
        DelayedInitClient::InitStage1();
        // The marks are set after the base stage 1. Passing kStage2Done makes the pending run skip
        // stage 2 for this client, as the journal "b1", "b3" shows.
        SetFlags(stage1Marks_);
    }
    void InitStage2() override {
        journal_.push_back(name_ + "2");
        DelayedInitClient::InitStage2();
    }
    void InitStage3() override {
        journal_.push_back(name_ + "3");
        DelayedInitClient::InitStage3();
    }

  private:
    std::vector<std::string>& journal_;
    std::string name_;
    uint8_t stage1Marks_;
};

// The ZRI object is optional. When one is given, the context releases it on destruction, as the
// last test checks.
std::unique_ptr<KodrinScriptContext> NewContext(ZRIObject* zri = nullptr) {
    return std::make_unique<KodrinScriptContext>(std::make_unique<GSRouter>(), zri);
}

TEST(DelayedInit, StagesRunOnceEachInOrderAndAStageMayMarkALaterOneDone) {
    auto context = NewContext();
    std::vector<std::string> journal;
    JournalClient plain(journal, "a");
    JournalClient skipping(journal, "b", DelayedInitClient::kStage2Done);
    plain.RequestDelayedInit(*context);
    skipping.RequestDelayedInit(*context);
    // The second request for a queued client is ignored, which is why the pending count stays at
    // 2.
    plain.RequestDelayedInit(*context);
    EXPECT_EQ(context->PendingCount(), 2) << "a queued client is not queued twice";
    EXPECT_TRUE(plain.Flags() & DelayedInitClient::kQueued);

    context->RunPendingInit();
    EXPECT_EQ(journal, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b3"}));
    EXPECT_EQ(context->PendingCount(), 0);
    EXPECT_EQ(plain.Flags(), DelayedInitClient::kAllStages);

    // Once all stage flags are set, neither a new request nor a direct RunDelayedInit runs
    // anything, so the journal stays at 5 entries.
    plain.RequestDelayedInit(*context);
    EXPECT_EQ(context->PendingCount(), 0) << "a client with all stages done is not queued";
    plain.RunDelayedInit(*context);
    EXPECT_EQ(journal.size(), 5u) << "no stage runs twice";
}

TEST(DelayedInit, ThePendingListGrowsInBlocksOf64AndKeepsItsOrder) {
    auto context = NewContext();
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<JournalClient>> clients;
    for (int i = 0; i < 130; ++i) {
        clients.push_back(std::make_unique<JournalClient>(journal, std::to_string(i)));
        clients.back()->RequestDelayedInit(*context);
    }
    // 130 clients in blocks of 64 take 3 blocks: 64, 64 and 2.
    EXPECT_EQ(context->BlockCount(), 3);
    // Cancelling removes the client and shifts later ones down, so index 64 now holds client 65.
    clients[64]->CancelDelayedInit(*context);
    EXPECT_FALSE(clients[64]->Flags() & DelayedInitClient::kQueued);
    EXPECT_EQ(context->PendingAt(64), clients[65].get());
    // Destroying a queued client removes it from the list. Client 6 moves to index 5, and 128
    // clients remain.
    clients[5].reset();
    EXPECT_EQ(context->PendingCount(), 128) << "a client destroyed while queued leaves the list";
    EXPECT_EQ(context->PendingAt(5), clients[6].get());

    context->RunPendingInit();
    EXPECT_EQ(context->PendingCount(), 0);
    EXPECT_EQ(context->BlockCount(), 0);
    EXPECT_EQ(journal.size(), 128u * 3);
    EXPECT_EQ(journal[0], "01");
    // Each client writes three entries. After client 5 is removed, client 6 starts at entry 3×5 =
    // 15, which shows that order is kept.
    EXPECT_EQ(journal[3 * 5], "61");
}

TEST(DelayedInit, AClientOutlivingItsContextIsNoLongerQueued) {
    std::vector<std::string> journal;
    JournalClient client(journal, "a");
    {
        auto context = NewContext();
        // When the context is destroyed it clears the client's queued flag and runs no stage.
        client.RequestDelayedInit(*context);
    }
    EXPECT_FALSE(client.Flags() & DelayedInitClient::kQueued);
    EXPECT_TRUE(journal.empty()) << "the context runs nothing when it goes";
}

TEST(KodrinScriptContext, GetScriptLibraryIsSilentForTheNullKUIDAndLogsAnUnknownLibrary) {
    auto context = NewContext();
    nativetest::EngineLogCapture log;
    EXPECT_EQ(context->GetScriptLibrary(KUID()), nullptr);
    EXPECT_EQ(log.Text(), "");
    nativetest::EngineLogCapture second;
    EXPECT_EQ(context->GetScriptLibrary(KUID(12, 34, 0)), nullptr);
    EXPECT_EQ(second.Text(),
              "KodrinScriptContext::GetScriptLibrary> unable to find Library <kuid:12:34>\n");
}

TEST(KodrinScriptContext, TheContextReleasesItsZRIObjectAndStartsEmpty) {
    const int32_t before = ZRILiveObjectCount();
    // The context owns the ZRI object. The live count rises by one and returns to its old value
    // only when the context is reset.
    auto context = NewContext(ZRIAllocContext());
    EXPECT_EQ(ZRILiveObjectCount(), before + 1);
    EXPECT_NE(context->ZRIContext(), nullptr);
    EXPECT_NE(context->GetRouter(), nullptr);
    EXPECT_EQ(context->Libraries().GetSlotCount(), 0);
    EXPECT_EQ(context->Libraries().GetOwner(), context.get());
    EXPECT_FALSE(context->ListLocked());
    EXPECT_EQ(context->GetParentContext(), nullptr);
    // The base context's OpenURL answers false.
    EXPECT_FALSE(context->OpenURL(Kiv::PString("http://example.org")));
    context.reset();
    EXPECT_EQ(ZRILiveObjectCount(), before);
}

} // namespace
