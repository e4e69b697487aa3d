// Frame memory: the charge of size + alignment - 1, the chunk-size limit (and its check
// against a wrapped charge), moving to a new chunk, and the dead state after Release.
#include "foundation/utils/frame_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Alloc(0, 1) charges nothing and returns the chunk's first data byte, which becomes the reference
// point for the addresses below.
TEST(FrameMemory, AllocChargesSizePlusAlignmentMinusOneAndAlignsTheResult) {
    Utils::FrameMemory frame;
    ASSERT_EQ(frame.ChunkSize(), 2048u);
    void* dataStart = frame.Alloc(0, 1); // charge 0: the chunk's first data byte
    ASSERT_NE(dataStart, nullptr);
    void* piece = frame.Alloc(10, 8);
    // This rounds dataStart up to a multiple of 8 by adding 7 and clearing the low three bits; for
    // example, an address ending in 0x13 becomes 0x18.
    const uintptr_t firstMultiple = (Address(dataStart) + 7) & ~uintptr_t{7};
    EXPECT_EQ(Address(piece), firstMultiple);
    // The charges add up to 0 for the empty piece plus 10 + 8 - 1 = 17 for the aligned one, and
    // Count includes the empty piece.
    EXPECT_EQ(frame.Total(), 17u);
    EXPECT_EQ(frame.Count(), 2u);
    EXPECT_EQ(Address(frame.Alloc(1, 1)), Address(dataStart) + 17)
        << "the whole charge is used, whatever gap the alignment needed";
    // An alignment of 2 charges 5 + 2 - 1 = 6 bytes, and the address is still rounded up to an
    // even one.
    void* even = frame.Alloc(5, 2);
    EXPECT_EQ(Address(even) % 2, 0u);
}

TEST(FrameMemory, RequestsBeyondTheChunkSizeFailWithoutWrapping) {
    struct Case {
        size_t size;
        size_t alignment;
        bool fits;
    };
    // In a 2048-byte chunk a request fits only while size + alignment - 1 stays at or below 2048:
    // 2041 + 7 fits exactly, and 2042 + 7 is one over. The SIZE_MAX rows must be refused even
    // though their sum wraps to a small number.
    const Case cases[] = {
        {2041, 8, true},                                                      // charge exactly 2048
        {2042, 8, false},                                                     // charge 2049
        {2048, 1, true},      {2049, 1, false},     {SIZE_MAX - 6, 8, false}, // size + 7 wraps to 0
        {SIZE_MAX, 1, false}, {SIZE_MAX, 2, false},                           // size + 1 wraps to 0
        {16, 0, false},                                                       // not a power of two
        {16, 12, false},      {0, 4096, false}, // the alignment alone exceeds the chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " aligned " << c.alignment);
        // Each case gets a fresh frame, so Total reflects that single request alone.
        Utils::FrameMemory frame;
        void* piece = frame.Alloc(c.size, c.alignment);
        EXPECT_EQ(piece != nullptr, c.fits);
        // A fitting request adds its whole charge, for example 2041 + 8 - 1 = 2048. A refused one
        // adds nothing.
        EXPECT_EQ(frame.Total(), c.fits ? uint32_t(c.size + c.alignment - 1) : 0u);
        EXPECT_NE(frame.Alloc(1, 1), nullptr) << "a refused request leaves the frame usable";
    }
}

TEST(FrameMemory, APieceThatDoesNotFitOpensANewChunkAndTheRestIsNotUsedAgain) {
    Utils::FrameMemory frame;
    // The 2000 bytes leave 48 in the first chunk, which is too few for the 100 requested next.
    auto* first = static_cast<uint8_t*>(frame.Alloc(2000, 1));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, 2000);
    auto* second = static_cast<uint8_t*>(frame.Alloc(100, 1));
    ASSERT_NE(second, nullptr);
    // The second piece must lie wholly outside the first chunk's 2048 bytes.
    EXPECT_TRUE(second + 100 <= first || second >= first + 2048) << "a new chunk";
    std::memset(second, 0x5A, 100);
    // Only 10 bytes are requested, which would fit in the 48 left over, but they still follow the
    // second piece in the newest chunk.
    EXPECT_EQ(static_cast<uint8_t*>(frame.Alloc(10, 1)), second + 100)
        << "the 48 bytes left in the first chunk are abandoned";
    // 2000 + 100 + 10 = 2110 bytes over three pieces.
    EXPECT_EQ(frame.Total(), 2110u);
    EXPECT_EQ(frame.Count(), 3u);
    // The first piece's fill survives opening the second chunk, so the earlier piece was not
    // touched.
    EXPECT_EQ(first[1999], 0xA5);
}

TEST(FrameMemory, AfterReleaseNothingIsAllocatedUntilInit) {
    Utils::FrameMemory frame;
    ASSERT_NE(frame.StrDup("name"), nullptr);
    frame.Release();
    EXPECT_EQ(frame.ChunkSize(), 0u);
    EXPECT_EQ(frame.Total(), 0u);
    EXPECT_EQ(frame.Count(), 0u);
    // After Release the chunk size is 0, so even a zero charge is refused.
    EXPECT_EQ(frame.Alloc(0, 1), nullptr);
    EXPECT_EQ(frame.Alloc(1, 1), nullptr);
    EXPECT_EQ(frame.StrDup("x"), nullptr);
    frame.Init(4096);
    EXPECT_EQ(frame.ChunkSize(), 4096u);
    // A 4096-byte piece fills a 4096-byte chunk exactly.
    EXPECT_NE(frame.Alloc(4096, 1), nullptr);
    frame.Init(64); // Init over live chunks gives them back first (ASan sees no leak)
    // 65 bytes exceeds the new 64-byte chunk, while 64 still fits.
    EXPECT_EQ(frame.Alloc(65, 1), nullptr);
    EXPECT_NE(frame.Alloc(64, 1), nullptr);
}

TEST(FrameMemory, StrDupCopiesTheTextWithItsTerminator) {
    Utils::FrameMemory frame;
    const char* copy = frame.StrDup("identifier");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "identifier");
    // Ten letters plus the terminator make 11, so the copy is charged with no alignment gap.
    EXPECT_EQ(frame.Total(), 11u);
    EXPECT_EQ(frame.StrDup(nullptr), nullptr);
    EXPECT_STREQ(frame.StrDup(""), "");
}

} // namespace
