// The names of the faults a script may ask for and a record line shows, written out here:
// each names its fault and reads back as it, and a name outside the table is refused and
// leaves the fault as it was.
#include <gtest/gtest.h>

#include "daemon/wire/daemon_request.h"

namespace {

TEST(DaemonFaultTest, EachFaultHasOneNameAndOtherNamesAreRefused) {
    const struct {
        DaemonFault fault;
        const char* name;
    } names[] = {
        {DaemonFault::kNone, "none"},
        {DaemonFault::kDropLink, "drop-link"},
        {DaemonFault::kWrongTransactionId, "wrong-transaction-id"},
        {DaemonFault::kBadFrameTag, "bad-frame-tag"},
        {DaemonFault::kNegativeLength, "negative-length"},
        {DaemonFault::kNoHandshakeReply, "no-handshake-reply"},
        {DaemonFault::kHoldReply, "hold-reply"},
    };
    for (const auto& n : names) {
        EXPECT_STREQ(DaemonFaultName(n.fault), n.name);
        DaemonFault read =
            n.fault == DaemonFault::kHoldReply ? DaemonFault::kNone : DaemonFault::kHoldReply;
        EXPECT_TRUE(ParseDaemonFault(n.name, read)) << n.name;
        EXPECT_EQ(read, n.fault) << n.name;
    }
    for (const char* other : {"", "drop_link", "drop-link ", "hold", "reply"}) {
        DaemonFault kept = DaemonFault::kBadFrameTag;
        EXPECT_FALSE(ParseDaemonFault(other, kept)) << other;
        EXPECT_EQ(kept, DaemonFault::kBadFrameTag) << other;
    }
}

} // namespace
