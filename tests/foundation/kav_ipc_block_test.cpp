// The shared block's byte layout: every field little-endian at its offset, the initial
// values of a new block as bytes written by hand, and the low-byte edits of the attach
// count that keep the three bytes above it.
#include "foundation/ipc/kav_ipc_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// alignas(4) makes the buffer start on a 4-byte boundary like the 32-bit fields it holds, and
// data{} starts every byte at zero.
struct alignas(4) BlockBytes {
    std::array<unsigned char, KAVIpcBlock::kSize> data{};
};

// The nine fields sit in 4-byte steps from offset 0 to 32. 0x12345678 has four distinct bytes, so
// the check shows byte order: 0x78 must land at the field's own offset.
TEST(KAVIpcBlock, FieldsAreLittleEndianAtTheirOffsets) {
    const struct {
        KAVIpcBlock::Field field;
        size_t offset;
    } fields[] = {
        {KAVIpcBlock::kHolderId, 0},      {KAVIpcBlock::kOwnerId, 4},
        {KAVIpcBlock::kRequesterId, 8},   {KAVIpcBlock::kReserved12, 12},
        {KAVIpcBlock::kBlockVersion, 16}, {KAVIpcBlock::kAttachCount, 20},
        {KAVIpcBlock::kRefuseFlag, 24},   {KAVIpcBlock::kReserved28, 28},
        {KAVIpcBlock::kDaemonPort, 32},
    };
    for (const auto& f : fields) {
        // Each field gets a fresh zeroed buffer, so any byte written outside the field's four
        // shows up as a mismatch.
        BlockBytes bytes;
        KAVIpcBlock block(bytes.data.data());
        block.Set(f.field, 0x12345678);
        std::array<unsigned char, KAVIpcBlock::kSize> expected{};
        expected[f.offset] = 0x78;
        expected[f.offset + 1] = 0x56;
        expected[f.offset + 2] = 0x34;
        expected[f.offset + 3] = 0x12;
        EXPECT_EQ(bytes.data, expected) << "offset " << f.offset;
        EXPECT_EQ(block.Get(f.field), 0x12345678);
    }
}

TEST(KAVIpcBlock, InitialiseWritesTheValuesOfANewBlock) {
    BlockBytes bytes;
    // Filling with 0xAB first means any byte Initialise leaves untouched, reserved ones included,
    // stays 0xAB and fails the comparison.
    bytes.data.fill(0xAB);
    KAVIpcBlock block(bytes.data.data());
    block.Initialise(0x01020304);
    const std::array<unsigned char, KAVIpcBlock::kSize> expected = {
        0x04, 0x03, 0x02, 0x01, // holder: the initialiser
        0xFF, 0xFF, 0xFF, 0xFF, // owner: none
        0xFF, 0xFF, 0xFF, 0xFF, // requester: none
        0x00, 0x00, 0x00, 0x00, // reserved
        0x03, 0x00, 0x00, 0x00, // version 3
        0x01, 0x00, 0x00, 0x00, // attach count 1
        0x00, 0x00, 0x00, 0x00, // refuse flag
        0x00, 0x00, 0x00, 0x00, // reserved
        0x00, 0x00, 0x00, 0x00, // port: none
    };
    EXPECT_EQ(bytes.data, expected);
    // Zero clears all kSize bytes, including the holder that Initialise set.
    block.Zero();
    EXPECT_EQ(bytes.data, (std::array<unsigned char, KAVIpcBlock::kSize>{}));
}

// Low-byte arithmetic wraps inside the byte. 0xFF plus 1 gives 0x00 without carrying into the 0xC3
// above it, and 0x00 minus 1 gives 0xFF again without borrowing.
TEST(KAVIpcBlock, LowByteEditsKeepTheUpperBytes) {
    BlockBytes bytes;
    KAVIpcBlock block(bytes.data.data());
    block.Set(KAVIpcBlock::kAttachCount, static_cast<int32_t>(0xA1B2C3FFu));
    block.AddToLowByte(KAVIpcBlock::kAttachCount, 1);
    EXPECT_EQ(static_cast<uint32_t>(block.Get(KAVIpcBlock::kAttachCount)), 0xA1B2C300u);
    block.AddToLowByte(KAVIpcBlock::kAttachCount, -1);
    EXPECT_EQ(static_cast<uint32_t>(block.Get(KAVIpcBlock::kAttachCount)), 0xA1B2C3FFu);
    block.SetLowByte(KAVIpcBlock::kAttachCount, 0x07);
    EXPECT_EQ(static_cast<uint32_t>(block.Get(KAVIpcBlock::kAttachCount)), 0xA1B2C307u);
    EXPECT_EQ(block.GetLowByte(KAVIpcBlock::kAttachCount), 0x07);
}

// CompareAndSet writes only when the field holds the expected value. On a mismatch it returns
// false and the 42 stays.
TEST(KAVIpcBlock, CompareAndSetReplacesOnlyTheExpectedValue) {
    BlockBytes bytes;
    KAVIpcBlock block(bytes.data.data());
    block.Set(KAVIpcBlock::kOwnerId, 42);
    EXPECT_FALSE(block.CompareAndSet(KAVIpcBlock::kOwnerId, 41, -1));
    EXPECT_EQ(block.Get(KAVIpcBlock::kOwnerId), 42);
    EXPECT_TRUE(block.CompareAndSet(KAVIpcBlock::kOwnerId, 42, -1));
    EXPECT_EQ(block.Get(KAVIpcBlock::kOwnerId), -1);
}

} // namespace
