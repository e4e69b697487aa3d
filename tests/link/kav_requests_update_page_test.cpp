// The update-page check against the in-process stand-in daemon: polled until done with a
// sleep between polls, released, progress reported for status 0; no endless polling when
// the fetch did not start.
#include "kav_requests_test_support.h"

#include "link/kav/kav_requests_update_page.h"

namespace {

TEST_F(KAVRequestsTest, UpdatePageIsPolledUntilDoneAndReportsProgress) {
    Answer(230, Le64(5));
    Answer(231, {});
    // The first byte 0 keeps each status reply not done, so the check keeps polling.
    Answer(232, Concat({Byte(0), Le32(0), Le32(0), Le32(0), Str(""), PStr("")}));
    std::vector<float> progress;
    int sleeps = 0;
    const auto sleep = [&](int64_t ms) {
        EXPECT_EQ(ms, 100);
        // The third sleep switches the 232 reply to a done one, so the poll ends after it.
        if (++sleeps == 3)
            Answer(232, Concat({Byte(1), Le32(0), Le32(0), Le32(0), Str("/tmp/p"), PStr("")}));
    };
    EXPECT_TRUE(FetchUpdatePage([&](float p) { progress.push_back(p); }, sleep));
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    // Four 232 requests: one before any sleep, then one after each of the three sleeps.
    EXPECT_EQ(Payloads(232).size(), 4u);
    // The 231 request carries the value 5 that the 230 reply returned.
    EXPECT_EQ(OnlyPayload(231), Le64(5));
    const Bytes start = OnlyPayload(230);
    const Bytes address = PStr(kUpdatePageAddress);
    // The 230 payload is laid out as one byte, then the address as a PStr, then Le32(2).
    ASSERT_GT(start.size(), 1 + address.size() + 4);
    EXPECT_EQ(Bytes(start.begin() + 1, start.begin() + 1 + address.size()), address);
    EXPECT_EQ(Bytes(start.begin() + 1 + address.size(), start.begin() + 5 + address.size()),
              Le32(2));
}

TEST_F(KAVRequestsTest, UpdatePageWithAnErrorStatusReportsNothing) {
    Answer(230, Le64(5));
    Answer(231, {});
    // Done, but with 404 in the status field, so no progress is reported.
    Answer(232, Concat({Byte(1), Le32(0), Le32(404), Le32(0), Str(""), PStr("")}));
    bool reported = false;
    EXPECT_FALSE(FetchUpdatePage([&](float) { reported = true; }, [](int64_t) {}));
    EXPECT_FALSE(reported);
}

TEST_F(KAVRequestsTest, UpdatePageGivesUpWhenTheFetchCannotStart) {
    TakeLinkDown();
    int sleeps = 0;
    EXPECT_FALSE(FetchUpdatePage([](float) {}, [&](int64_t) { ++sleeps; }));
    // A fetch that fails to start returns before any poll, so sleep is never called.
    EXPECT_EQ(sleeps, 0);
}

} // namespace
