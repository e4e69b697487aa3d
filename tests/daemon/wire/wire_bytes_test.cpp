// The daemon's field helpers against bytes written by hand: the writer puts every word
// little-endian and a PString in its stream form, and the reader's failure is sticky, so a
// payload cut short never reads past its end and every field after the cut reads as 0.
#include "daemon/wire/wire_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(WireBytesTest, TheWriterPutsEachFieldLittleEndian) {
    WireBytes bytes;
    WireWriter(bytes)
        .Int32(-2)
        .UInt32(0x01020304u)
        .PString("")
        .PString("ab")
        .Bytes(WireBytes{0xEE});
    const WireBytes expected = {0xFE, 0xFF, 0xFF, 0xFF,                 // -2
                                0x04, 0x03, 0x02, 0x01,                 // 0x01020304
                                0x00, 0x00, 0x00, 0x00,                 // "": just 0
                                0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00, // "ab": length + 1, zero
                                0xEE};
    EXPECT_EQ(bytes, expected);
}

TEST(WireBytesTest, AReadPastTheEndFailsAndSoDoesEveryLaterRead) {
    const WireBytes bytes = {0x07, 0x00, 0x00, 0x80, 0xFF, 0xFF};
    WireReader reader(bytes);
    EXPECT_EQ(reader.UInt32(), 0x80000007u);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Left(), 2u);
    EXPECT_EQ(reader.Int32(), 0);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Left(), 0u);
    EXPECT_EQ(reader.UInt32(), 0u);
    EXPECT_TRUE(reader.Failed());

    WireReader empty(nullptr, 0);
    EXPECT_EQ(empty.Int32(), 0);
    EXPECT_TRUE(empty.Failed());
}

} // namespace
