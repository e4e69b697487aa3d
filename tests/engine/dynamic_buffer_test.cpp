// Kiv::DynamicBuffer: growth by the grow step, position and lengths, zero-filled gaps,
// clamped seeks, Clean and AddLength.
#include "engine/dynamic_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

TEST(DynamicBuffer, WritesGrowByTheStepAndTrackPositionAndDataLength) {
    // The first argument is the starting allocation and the second is the grow step: nothing is
    // allocated until the first write, which then takes one whole step of 512.
    Kiv::DynamicBuffer buffer(0, 512);
    EXPECT_EQ(buffer.GetAllocatedLength(), 0u);
    EXPECT_EQ(buffer.Write("abcd", 1, 4), 4u);
    EXPECT_EQ(buffer.GetAllocatedLength(), 512u);
    EXPECT_EQ(buffer.GetPosition(), 4u);
    EXPECT_EQ(buffer.GetDataLength(), 4u);
    std::string block(600, 'x');
    // 600 bytes written at position 4 need 604 bytes, so the allocation grows by whole steps to at
    // least 1024, which keeps it a multiple of 512.
    EXPECT_EQ(buffer.Write(block.data(), 100, 6), 600u);
    EXPECT_EQ(buffer.GetAllocatedLength() % 512, 0u);
    EXPECT_GE(buffer.GetAllocatedLength(), 604u);
    EXPECT_EQ(buffer.GetDataLength(), 604u);
    // The data stays contiguous: the four bytes of the first write come first, and the block
    // follows them at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), 5), "abcdx");
}

TEST(DynamicBuffer, ReadsStopAtTheDataLength) {
    Kiv::DynamicBuffer buffer(64, 16);
    buffer.Write("0123456789", 1, 10);
    EXPECT_EQ(buffer.Seek(0, 0), 0u);
    char out[16] = {};
    // Read returns bytes, not items. Ten data bytes give 8 for two 4-byte items, then only the 2
    // left over for the next item, and then nothing.
    EXPECT_EQ(buffer.Read(out, 4, 2), 8u);
    EXPECT_EQ(buffer.Read(out, 4, 1), 2u);
    EXPECT_EQ(buffer.Read(out, 1, 1), 0u);
    // size times count overflows size_t here, and both Read and Write return 0 instead of working
    // with a wrapped length.
    EXPECT_EQ(buffer.Read(out, SIZE_MAX, 2), 0u);
    EXPECT_EQ(buffer.Write(out, SIZE_MAX, 2), 0u);
}

TEST(DynamicBuffer, SeeksStayWithinTheAllocationAndGapsReadAsZero) {
    Kiv::DynamicBuffer buffer(32, 32);
    buffer.Write("ab", 1, 2);
    // whence 1 counts from the position (2 - 1 = 1), whence 2 from the data length (2), and whence
    // 0 from the start. A result out of range is clamped to 0 or to the allocation of 32 instead
    // of failing.
    EXPECT_EQ(buffer.Seek(-1, 1), 1u);
    EXPECT_EQ(buffer.Seek(0, 2), 2u);
    EXPECT_EQ(buffer.Seek(1000, 0), 32u);
    EXPECT_EQ(buffer.Seek(-1000, 1), 0u);
    EXPECT_EQ(buffer.Seek(8, 0), 8u);
    // Writing at 8 extends the data length to 9, and the gap from 2 to 7 reads back as zero bytes.
    buffer.Write("z", 1, 1);
    EXPECT_EQ(buffer.GetDataLength(), 9u);
    buffer.Seek(0, 0);
    char out[9];
    ASSERT_EQ(buffer.Read(out, 1, 9), 9u);
    EXPECT_EQ(std::string(out, 9), std::string("ab\0\0\0\0\0\0z", 9));
}

TEST(DynamicBuffer, CleanEmptiesButKeepsTheAllocation) {
    Kiv::DynamicBuffer buffer(0, 512);
    buffer.Write("secret", 1, 6);
    // Clean resets the position and the data length, keeps the 512 allocation and clears the old
    // bytes, as the zeros read back where "secret" was show.
    buffer.Clean();
    EXPECT_EQ(buffer.GetPosition(), 0u);
    EXPECT_EQ(buffer.GetDataLength(), 0u);
    EXPECT_EQ(buffer.GetAllocatedLength(), 512u);
    buffer.Seek(4, 0);
    buffer.Write("!", 1, 1);
    buffer.Seek(0, 0);
    char out[5];
    ASSERT_EQ(buffer.Read(out, 1, 5), 5u);
    EXPECT_EQ(std::string(out, 5), std::string("\0\0\0\0!", 5)); // nothing old shows through
}

TEST(DynamicBuffer, AddLengthGrowsAndImpossibleSizesThrow) {
    Kiv::DynamicBuffer buffer(10, 512);
    // AddLength grows the allocation by exactly the amount asked, 10 + 65541, without rounding up
    // to the 512 step.
    buffer.AddLength(65536 + 5);
    EXPECT_EQ(buffer.GetAllocatedLength(), 10u + 65536u + 5u);
    // A size that cannot be allocated throws bad_alloc and leaves the existing allocation as it
    // was.
    EXPECT_THROW(buffer.AddLength(SIZE_MAX), std::bad_alloc);
    EXPECT_EQ(buffer.GetAllocatedLength(), 10u + 65536u + 5u);
}

} // namespace
