// Utils::AlignedByteBuffer: little-endian words at the cursor, growth at a length equal to
// the capacity (reserved bytes zeroed), bytes put in front, and the sticky flags: 1 for storage
// that could not be had (later appends write nothing), 2 for reads and seeks past the end (the
// cursor stays).
#include "foundation/utils/aligned_byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Buffer = Utils::AlignedByteBuffer;

// Copies only the first Length() bytes, so spare capacity past the contents never enters a
// comparison.
std::vector<uint8_t> Bytes(const Buffer& buffer) {
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Length());
}

TEST(AlignedByteBuffer, WordsAreLittleEndianAtTheCursorAndTheStorageIsAligned) {
    Buffer buffer;
    ASSERT_TRUE(buffer.Init(8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 4, 0u);
    buffer.AppendUInt32(0xF762575D);
    // The count 3 takes the literal's terminating NUL as well, which is the 0 in the expected
    // bytes; the next word then starts at offset 7, not a multiple of 4.
    buffer.AppendBytes("ab", 3);
    buffer.AppendUInt32(0xFFFFFFFF);
    EXPECT_EQ(Bytes(buffer),
              (std::vector<uint8_t>{0x5D, 0x57, 0x62, 0xF7, 'a', 'b', 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(buffer.Cursor(), 11u);
    // A size word patched afterwards, as the library writer frames its chunks.
    buffer.Seek(0);
    // Writing at cursor 0 overwrites the first word in place, and the length stays 11 because the
    // write ends inside the contents.
    buffer.AppendUInt32(11);
    // Seeking to exactly Length() is allowed and puts the cursor back at the end, ready for
    // further appends.
    buffer.Seek(buffer.Length());
    EXPECT_EQ(Bytes(buffer)[0], 11);
    EXPECT_EQ(buffer.Length(), 11u);
    EXPECT_EQ(buffer.Flags(), 0u);
}

TEST(AlignedByteBuffer, ReserveGrowsWhenTheLengthReachesTheCapacity) {
    struct Case {
        uint32_t reserve, capacity, length;
    };
    // Increment 16, capacity 16.
    const Case cases[] = {{15, 16, 15}, {16, 32, 16}, {40, 56, 40}, {0, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserve);
        Buffer buffer;
        ASSERT_TRUE(buffer.Init(16));
        buffer.AppendUInt32(0x04030201);
        // Reserve lengthens the contents to the given count, never below the current 4. Once the
        // length reaches the capacity, the capacity becomes length plus increment: 16 gives 16 +
        // 16 = 32, 40 gives 40 + 16 = 56, and 15 stays under 16.
        buffer.Reserve(c.reserve);
        EXPECT_EQ(buffer.Capacity(), c.capacity);
        EXPECT_EQ(buffer.Length(), std::max(c.length, 4u)) << "the length never shrinks";
        EXPECT_EQ(buffer.Data()[0], 1) << "the data moved with the storage";
        for (uint32_t i = 4; i < buffer.Length(); ++i)
            ASSERT_EQ(buffer.Data()[i], 0) << "reserved bytes read as zero";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 4, 0u);
    }
}

TEST(AlignedByteBuffer, ReadsNeedTheBytesLeftAndSetFlag2Otherwise) {
    struct Case {
        uint32_t length;
        bool ok;
    };
    const Case cases[] = {{8, true}, {7, false}, {4, false}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Buffer buffer;
        ASSERT_TRUE(buffer.Init(16));
        buffer.AppendBytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", c.length);
        buffer.Seek(4); // 4 left when the length is 8, 3 when it is 7
        uint32_t value = 0xDEADBEEF;
        // With length 9, five bytes remain and 05 06 07 08 are read little-endian as 0x08070605.
        // With length 7 or 4, too few remain, so the marker value and the cursor are left alone
        // and only the flag shows the failure.
        buffer.ReadUInt32(value);
        EXPECT_EQ(value, c.ok ? 0x08070605u : 0xDEADBEEFu);
        EXPECT_EQ(buffer.Flags(), c.ok ? 0u : Buffer::kReadPastEnd);
        EXPECT_EQ(buffer.Cursor(), c.ok ? 8u : 4u);
    }
}

TEST(AlignedByteBuffer, Flag2IsStickyAndCoversBytesAndSeeks) {
    Buffer buffer;
    ASSERT_TRUE(buffer.Init(16));
    // Six bytes with the NUL, so the read of 6 below ends exactly at the length.
    buffer.AppendBytes("hello", 6);
    buffer.Seek(0);
    char text[6] = {};
    buffer.ReadBytes(text, 6);
    EXPECT_STREQ(text, "hello");
    buffer.ReadBytes(text, 1);
    EXPECT_EQ(buffer.Flags(), Buffer::kReadPastEnd);
    buffer.Seek(2);
    buffer.Seek(7);
    EXPECT_EQ(buffer.Cursor(), 2u) << "a seek past the length does not move";
    buffer.Seek(uint64_t{2} + 12ull * 0x40000000); // a count from a file, wide enough not to wrap
    EXPECT_EQ(buffer.Cursor(), 2u);
    uint32_t value = 0;
    // At cursor 2 the bytes l, l, o and NUL remain and read little-endian as 0x006F6C6C; a set
    // flag does not stop a read that fits.
    buffer.ReadUInt32(value);
    EXPECT_EQ(value, 0x006F6C6Cu) << "reads go on; the flag stays for the reader to check once";
    EXPECT_EQ(buffer.Flags(), Buffer::kReadPastEnd);
    // Reset clears the flags and the length but keeps the storage, as the unchanged capacity of 16
    // shows.
    buffer.Reset();
    EXPECT_EQ(buffer.Flags(), 0u);
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(buffer.Capacity(), 16u);
}

TEST(AlignedByteBuffer, GrowingInSmallStepsFarBeyondTheIncrementKeepsEveryWord) {
    // The library writer's case: increment 1024, an image of a megabyte (a thousand growths).
    Buffer buffer;
    ASSERT_TRUE(buffer.Init(1024));
    constexpr uint32_t kWords = 1u << 18;
    for (uint32_t i = 0; i < kWords; ++i)
        buffer.AppendUInt32(i * 2654435761u);
    ASSERT_EQ(buffer.Flags(), 0u);
    ASSERT_EQ(buffer.Length(), 4 * kWords);
    // Each 4-byte append lands the length exactly on each capacity, so every growth adds 1024 to a
    // multiple of 1024.
    EXPECT_EQ(buffer.Capacity() % 1024, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 4, 0u);
    for (uint32_t i = 0; i < kWords; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, buffer.Data() + 4 * i, 4);
        ASSERT_EQ(word, i * 2654435761u) << "word " << i;
    }
}

TEST(AlignedByteBuffer, AnAppendInsideTheContentsOverwritesAndLengthensOnlyPastTheEnd) {
    Buffer buffer;
    ASSERT_TRUE(buffer.Init(8));
    buffer.AppendBytes("abcdef", 6);
    buffer.Seek(4);
    buffer.AppendUInt32(0x34333231); // two bytes over, two past the end
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{'a', 'b', 'c', 'd', '1', '2', '3', '4'}));
    EXPECT_EQ(buffer.Cursor(), 8u);
    EXPECT_GT(buffer.Capacity(), 8u) << "a length reaching the capacity grows it";
    buffer.Seek(1);
    buffer.AppendBytes("XY", 2);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{'a', 'X', 'Y', 'd', '1', '2', '3', '4'}));
    EXPECT_EQ(buffer.Length(), 8u);
    EXPECT_EQ(buffer.Cursor(), 3u);
}

TEST(AlignedByteBuffer, InsertFrontMovesTheContentsUpAndSwapExchangesEverything) {
    const struct {
        uint32_t increment;
        uint32_t words;
    } cases[] = {{16, 0}, {16, 3}, {16, 4}, {1024, 300000}};
    // With increment 16, 3 words (12 bytes) put the 5-byte insert across the capacity of 16. With
    // 4 words the length already reaches 16 and grows the capacity before the insert, and 300000
    // words move a large image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Buffer body;
        ASSERT_TRUE(body.Init(c.increment));
        for (uint32_t i = 0; i < c.words; ++i)
            body.AppendUInt32(i);
        // The five bytes include the NUL, so the words shift up by 5 to offsets that are not
        // multiples of 4, and they are read back with memcpy.
        body.InsertFront("head", 5);
        ASSERT_EQ(body.Flags(), 0u);
        ASSERT_EQ(body.Length(), 5 + 4 * c.words);
        EXPECT_EQ(body.Cursor(), body.Length());
        EXPECT_EQ(std::memcmp(body.Data(), "head", 5), 0);
        for (uint32_t i = 0; i < c.words; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, body.Data() + 5 + 4 * i, 4);
            ASSERT_EQ(word, i);
        }
        Buffer other;
        ASSERT_TRUE(other.Init(32));
        other.AppendUInt32(7);
        other.Seek(2);
        // Each buffer leaves with the other's contents, length, cursor and increment, so later
        // growth follows the swapped increment.
        body.Swap(other);
        EXPECT_EQ(body.Length(), 4u);
        EXPECT_EQ(body.Cursor(), 2u);
        EXPECT_EQ(body.Increment(), 32u);
        EXPECT_EQ(other.Length(), 5 + 4 * c.words);
        EXPECT_EQ(other.Increment(), c.increment);
        EXPECT_EQ(std::memcmp(other.Data(), "head", 5), 0);
    }
}

TEST(AlignedByteBuffer, Flag1IsStickyAndLaterAppendsWriteNothing) {
    Buffer buffer;
    // Before Init there is no storage, so even the first append sets kAllocFailed.
    buffer.AppendUInt32(1);
    EXPECT_EQ(buffer.Flags(), Buffer::kAllocFailed) << "no storage";
    // Init clears that flag, since the append after it is written, as the final bytes show.
    ASSERT_TRUE(buffer.Init(16));
    buffer.AppendUInt32(0x11111111);
    // UINT32_MAX - 8 plus the increment 16 overflows 32 bits, so the growth is refused and
    // kAllocFailed is set.
    buffer.Reserve(UINT32_MAX - 8); // length + increment would not fit 32 bits
    EXPECT_EQ(buffer.Flags(), Buffer::kAllocFailed);
    EXPECT_EQ(buffer.Capacity(), 16u) << "storage, capacity and length stay";
    EXPECT_EQ(buffer.Length(), 4u);
    // With the flag set, none of these three calls writes anything or moves the cursor.
    buffer.AppendUInt32(0x22222222);
    buffer.AppendBytes("x", 1);
    buffer.InsertFront("y", 1);
    EXPECT_EQ(buffer.Length(), 4u);
    EXPECT_EQ(buffer.Cursor(), 4u);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11}));
    buffer.Reset();
    buffer.AppendUInt32(3);
    EXPECT_EQ(buffer.Flags(), 0u);
    EXPECT_EQ(buffer.Length(), 4u);
    buffer.Release();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Increment(), 0u);
}

} // namespace
