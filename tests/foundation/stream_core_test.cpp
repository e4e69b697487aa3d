// TStream over memory: typed values in little-endian order, defaults and the sticky error,
// the look-behind kept across refills, reads that bypass the buffer, writes after reads,
// placeholders and absolute moves.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/streams/t_stream.h"
#include "stream_test_support.h"

namespace {

TEST(StreamCore, TypedWritesAreLittleEndianFieldByField) {
    MemoryStream memory;
    TBuffer& s = memory.Stream();
    s.WriteInt32(-2);
    s.WriteUInt32(0x11223344u);
    s.WriteFloat(1.0f);
    s.WriteInt64(0x0102030405060708);
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteByte(0xAB);
    const int32_t pair[] = {1, -1};
    s.WriteInt32Array(pair, 2);
    EXPECT_EQ(Contents(s), Hex("FE FF FF FF  44 33 22 11  00 00 80 3F  08 07 06 05 04 03 02 01 "
                               "01 00 AB  01 00 00 00 FF FF FF FF"));
    EXPECT_EQ(s.GetError(), 0);
}

// The second argument of each typed read is the value it gives if the read fails. Here all 30
// bytes are present (4 + 4 + 4 + 8 + 1 + 1 + 8), so every read succeeds and the stream ends
// exactly at its end. The first bool's byte is 07, not 01.
TEST(StreamCore, TypedReadsTakeTheValuesBack) {
    MemoryStream memory(Hex("FE FF FF FF  44 33 22 11  00 00 80 3F  08 07 06 05 04 03 02 01 "
                            "07 00  01 00 00 00 FF FF FF FF"));
    TBuffer& s = memory.Stream();
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    int64_t i64 = 0;
    bool yes = false, no = true;
    int32_t pair[2] = {};
    EXPECT_TRUE(s.ReadInt32(i32, 0));
    EXPECT_TRUE(s.ReadUInt32(u32, 0));
    EXPECT_TRUE(s.ReadFloat(f, 0));
    EXPECT_TRUE(s.ReadInt64(i64, 0));
    EXPECT_TRUE(s.ReadBool(yes, false));
    EXPECT_TRUE(s.ReadBool(no, true));
    EXPECT_TRUE(s.ReadInt32Array(pair, 2));
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_TRUE(yes); // any byte other than 0
    EXPECT_FALSE(no);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], -1);
    EXPECT_EQ(s.GetError(), 0);
    EXPECT_TRUE(s.Eof());
}

// Only 3 of the 4 bytes are there, so the read fails, the output takes the default 77 rather than
// keeping 0, and the error becomes kErrorShortRead.
TEST(StreamCore, ShortReadsGiveTheDefaultAndError4) {
    MemoryStream four(Hex("01 02 03"));
    uint32_t u32 = 0;
    EXPECT_FALSE(four.Stream().ReadUInt32(u32, 77));
    EXPECT_EQ(u32, 77u);
    EXPECT_EQ(four.Stream().GetError(), TStream::kErrorShortRead);

    MemoryStream eight(Hex("01 02 03 04 05 06 07"));
    int64_t i64 = 0;
    EXPECT_FALSE(eight.Stream().ReadInt64(i64, -9));
    EXPECT_EQ(i64, -9);

    // An empty stream fails the read at once, and the float and bool reads still hand back their
    // defaults.
    MemoryStream floats;
    float f = 0;
    EXPECT_FALSE(floats.Stream().ReadFloat(f, 2.5f));
    EXPECT_EQ(f, 2.5f);

    MemoryStream bools;
    bool b = false;
    EXPECT_FALSE(bools.Stream().ReadBool(b, true));
    EXPECT_TRUE(b);

    // Six bytes give one whole element and half of a second.
    MemoryStream arrays(Hex("05 00 00 00 06 00"));
    int32_t values[2] = {9, 9};
    EXPECT_FALSE(arrays.Stream().ReadInt32Array(values, 2));
    // The whole first element is kept, but the second, with only two of its four bytes present,
    // becomes 0: neither 6 from the bytes that came nor the 9 it held before.
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(arrays.Stream().GetError(), TStream::kErrorShortRead);
}

TEST(StreamCore, OnlyTheFirstErrorStays) {
    // A short read after 3 bytes, then a successful one: error 4 stays.
    MemoryStream memory(Hex("01 02 03"));
    TBuffer& s = memory.Stream();
    uint32_t u32 = 0;
    s.ReadUInt32(u32, 0);
    // Rewinding does not clear the error, so the later read succeeds while the short-read code
    // from before stays.
    s.Rewind();
    bool b = false;
    EXPECT_TRUE(s.ReadBool(b, false));
    EXPECT_EQ(s.GetError(), TStream::kErrorShortRead);

    // A later code never replaces the first.
    const int32_t orders[][2] = {{1, 4}, {3, 4}, {4, 1}, {1, 3}};
    // The first code set is kept whether it is larger or smaller than the later one.
    for (const auto& order : orders) {
        MemoryStream fresh;
        fresh.Stream().SetError(order[0]);
        fresh.Stream().SetError(order[1]);
        EXPECT_EQ(fresh.Stream().GetError(), order[0]);
    }
}

// Unlike the typed reads, a short ReadBytes returns the count it got (10 of 16) and leaves the
// error at 0.
TEST(StreamCore, ReadBytesReportsWhatItGotWithoutAnError) {
    MemoryStream memory(Pattern(10));
    uint8_t bytes[16] = {};
    EXPECT_EQ(memory.Stream().ReadBytes(bytes, 16), 10u);
    EXPECT_EQ(Bytes(bytes, bytes + 10), Pattern(10));
    EXPECT_EQ(memory.Stream().GetError(), 0);
}

// A request of 5000 bytes, larger than the buffer, goes to the source in one read of exactly that
// size and leaves nothing read ahead. The next one-byte read then fills a whole buffer from
// position 5000, so kBufferSize - 1 bytes remain ahead.
TEST(StreamCore, LargeReadsBypassTheBufferAndTheNextReadFillsFromThere) {
    Bytes data = Pattern(10000);
    CountingStream s(data);
    Bytes big(5000);
    EXPECT_EQ(s.ReadBytes(big.data(), big.size()), 5000u);
    EXPECT_EQ(big, Bytes(data.begin(), data.begin() + 5000));
    EXPECT_EQ(s.reads, 1);
    EXPECT_EQ(s.lastReadSize, 5000u);
    EXPECT_EQ(s.ReadAheadCount(), 0);

    uint8_t byte = 0;
    EXPECT_EQ(s.ReadBytes(&byte, 1), 1u);
    EXPECT_EQ(byte, data[5000]);
    EXPECT_EQ(s.reads, 2);
    EXPECT_EQ(s.lastReadSize, static_cast<size_t>(TStream::kBufferSize));
    EXPECT_EQ(s.ReadAheadCount(), TStream::kBufferSize - 1);
    EXPECT_EQ(s.Tell(), 5001);
}

TEST(StreamCore, ARefillKeepsTheSixteenBytesBeforeIt) {
    Bytes data = Pattern(10000);
    // Targets before the refill point at 4096: the 16 kept bytes move only the cursor; the
    // 17th byte before it needs a seek.
    struct Case {
        int64_t target;
        int seeks;
    };
    // The first 4000 + 96 bytes use up the 4096-byte buffer. The refill keeps bytes 4080 to 4095
    // and reads kDirectRead (4080) new ones. Targets 4080 to 4095 therefore land in the kept bytes
    // with no seek, while 4079 and anything earlier need one seek of the source.
    const Case cases[] = {{4095, 0}, {4088, 0}, {4080, 0}, {4079, 1}, {4000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CountingStream s(data);
        Bytes first(TStream::kBufferSize);
        ASSERT_EQ(s.ReadBytes(first.data(), 4000), 4000u); // through the buffer
        ASSERT_EQ(s.ReadBytes(first.data(), 96), 96u);     // the buffer is used up
        uint8_t byte = 0;
        ASSERT_EQ(s.ReadBytes(&byte, 1), 1u); // refill: 16 kept, 4080 read
        EXPECT_EQ(s.lastReadSize, TStream::kDirectRead);
        EXPECT_EQ(byte, data[4096]);

        s.MoveTo(c.target);
        EXPECT_EQ(s.seeks, c.seeks);
        EXPECT_EQ(s.Tell(), c.target);
        ASSERT_EQ(s.ReadBytes(&byte, 1), 1u);
        EXPECT_EQ(byte, data[c.target]);
    }
}

// After 98 bytes, the 4-byte read finds only 2. It fails, yet it still moves the position to 100.
// The moves back then reach 84, which is 16 bytes before 100, the earliest byte a refill keeps.
TEST(StreamCore, SteppingBackAfterAnEmptyRefillReadsTheRealBytes) {
    // The data ends inside the buffer: a failed refill must keep the bytes that really came
    // before, not whatever the end of the buffer held.
    Bytes data = Pattern(100);
    MemoryStream memory(data);
    TBuffer& s = memory.Stream();
    Bytes sink(98);
    ASSERT_EQ(s.ReadBytes(sink.data(), sink.size()), 98u);
    uint32_t u32 = 0;
    EXPECT_FALSE(s.ReadUInt32(u32, 0));
    EXPECT_EQ(s.Tell(), 100);
    for (int64_t back : {99, 90, 84}) {
        s.MoveTo(back);
        uint8_t byte = 0;
        ASSERT_EQ(s.ReadBytes(&byte, 1), 1u);
        EXPECT_EQ(byte, data[back]) << back;
    }
}

// The first read filled the buffer with all 100 bytes, so 96 are read ahead. The write must still
// go to position 4, just after what was consumed, and must change only bytes 4 to 7.
TEST(StreamCore, AWriteAfterReadsLandsAtTheLogicalPosition) {
    Bytes data = Pattern(100);
    MemoryStream memory(data);
    TBuffer& s = memory.Stream();
    uint32_t u32 = 0;
    ASSERT_TRUE(s.ReadUInt32(u32, 0));
    ASSERT_EQ(s.ReadAheadCount(), 96);
    s.WriteInt32(0x44332211);
    EXPECT_EQ(s.Tell(), 8);
    Bytes expected = data;
    std::memcpy(expected.data() + 4, Hex("11 22 33 44").data(), 4);
    EXPECT_EQ(Contents(s), expected);
}

// Reading all 8 bytes empties the buffer, and the write then extends the data to 12 bytes. Moving
// back to 6 must show the four new bytes rather than stale buffer contents.
TEST(StreamCore, MovingBackAfterAWriteSeesTheWrittenBytes) {
    Bytes data = Pattern(8);
    MemoryStream memory(data);
    TBuffer& s = memory.Stream();
    Bytes all(8);
    ASSERT_EQ(s.ReadBytes(all.data(), 8), 8u); // buffer used up, look-behind of 8 bytes
    s.WriteUInt32(0x11223344u);
    s.MoveTo(6);
    Bytes got(6);
    ASSERT_EQ(s.ReadBytes(got.data(), 6), 6u);
    EXPECT_EQ(got, Join({Bytes{data[6], data[7]}, Hex("44 33 22 11")}));
}

// WritePlaceholder returns the position of its 4-byte marker (10). PatchLength(10) writes over it
// the count of bytes after the marker: 34 - 10 - 4 = 20 = 0x14. Neither that patch nor
// WriteInt32At moves the write position from 34.
TEST(StreamCore, APlaceholderIsPatchedWithTheBytesWrittenAfterIt) {
    MemoryStream memory;
    TBuffer& s = memory.Stream();
    s.WriteBytes(Pattern(10).data(), 10);
    EXPECT_EQ(s.WritePlaceholder(), 10);
    EXPECT_EQ(Contents(s), Join({Pattern(10), Hex("EB CE ED FE")}));
    s.WriteBytes(Pattern(20).data(), 20);
    s.PatchLength(10);
    EXPECT_EQ(s.Tell(), 34);
    Bytes expected = Join({Pattern(10), Hex("14 00 00 00"), Pattern(20)});
    EXPECT_EQ(Contents(s), expected);

    s.WriteInt32At(0, -1);
    EXPECT_EQ(s.Tell(), 34);
    std::memcpy(expected.data(), Hex("FF FF FF FF").data(), 4);
    EXPECT_EQ(Contents(s), expected);
}

// Asking for the size must not disturb reading: after Size, the next byte read is still the one at
// position 7.
TEST(StreamCore, SizeKeepsTheLogicalPosition) {
    MemoryStream memory(Pattern(300));
    TBuffer& s = memory.Stream();
    uint8_t bytes[7];
    ASSERT_EQ(s.ReadBytes(bytes, 7), 7u);
    EXPECT_EQ(s.Size(), 300);
    EXPECT_EQ(s.Tell(), 7);
    ASSERT_EQ(s.ReadBytes(bytes, 1), 1u);
    EXPECT_EQ(bytes[0], Pattern(300)[7]);
}

// A write of 2^63 bytes cannot be allocated, so it writes nothing, returns 0, sets kErrorMemory
// and leaves the 4 bytes as they were.
TEST(StreamCore, MemoryThatCannotGrowIsError3AndNothingIsWritten) {
    MemoryStream memory(Pattern(4));
    TBuffer& s = memory.Stream();
    uint8_t source[1] = {};
    EXPECT_EQ(s.WriteBytes(source, size_t{1} << 63), 0u);
    EXPECT_EQ(s.GetError(), TStream::kErrorMemory);
    EXPECT_EQ(Contents(s), Pattern(4));
}

// Past kOwnGrowthLimit the block grows ahead of the writes. A write of fill + 10 bytes, which
// overruns the allocation by 10, raises the allocation by the whole size of the write plus
// kGrowthReserve.
TEST(StreamCore, PastSixteenKilobytesTheBlockGrowsAheadOfTheWrites) {
    MemoryStream memory;
    TBuffer& s = memory.Stream();
    Bytes chunk = Pattern(20000);
    s.WriteBytes(chunk.data(), chunk.size());
    size_t allocated = s.GetBuffer().GetAllocatedLength();
    ASSERT_GT(allocated, TBuffer::kOwnGrowthLimit);
    size_t fill = allocated - s.GetBuffer().GetPosition();
    Bytes filler(fill + 10);
    s.WriteBytes(filler.data(), filler.size());
    EXPECT_EQ(s.GetBuffer().GetAllocatedLength(),
              allocated + filler.size() + TBuffer::kGrowthReserve);
}

// The buffer is read back after Rewind. Its 10 bytes are the 4-byte int followed by 6 bytes for
// the string "hi".
TEST(StreamCore, BufferStreamReadsBackWhatItWrote) {
    BufferStream message;
    message.Stream().WriteInt32(42);
    message.Stream().WriteString(Kiv::String("hi"));
    message.Stream().Rewind();
    int32_t value = 0;
    Kiv::String text;
    EXPECT_TRUE(message.Stream().ReadInt32(value, 0));
    EXPECT_TRUE(message.Stream().ReadString(text));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(message.Buffer().GetDataLength(), 10u);
}

} // namespace
