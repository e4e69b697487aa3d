// One request's streams as an asset request's handler uses them: the payload reads as the
// client sent it and a read past its end is told (Short); the reply is exactly the bytes
// written, never the rest of the buffer behind them.
#include "daemon/wire/asset_call.h"

#include <gtest/gtest.h>

namespace {

TEST(AssetCallTest, ThePayloadReadsAsSentAndTheReplyIsWhatWasWritten) {
    DaemonRequest request;
    request.payload = {0x2A, 0x00, 0x00, 0x00, 0x01};
    AssetCall call(request);
    int32_t value = 0;
    EXPECT_TRUE(call.In().ReadInt32(value, -1));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(call.Short());
    EXPECT_FALSE(call.In().ReadInt32(value, -1));
    EXPECT_TRUE(call.Short());

    EXPECT_TRUE(call.Reply().empty());
    call.Out().WriteInt32(-2);
    call.Out().WriteBytes("ab", 2);
    EXPECT_EQ(call.Reply(), (WireBytes{0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b'}));
}

} // namespace
