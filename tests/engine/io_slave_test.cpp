// Kiv::IOSlaveMemory and Kiv::IOSlaveFile: independent cursors, capacity limits, buffered
// file writes that become visible at Flush and to reads, and byte-by-byte use.
#include "engine/io_slave.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/file.h"
#include "temp_folder.h"

namespace {

// The 6-byte block is read as 4 then 2 bytes, so a read returns only what is left. out is zeroed
// with room for 8, so out[6] stays a terminator for the string compare. A read at the end gives 0,
// and a write to this block is refused with 0.
TEST(IOSlaveMemory, ReadOnlyBlockGivesItsBytesAndRefusesWrites) {
    const char data[] = "abcdef";
    Kiv::IOSlaveMemory slave(data, 6);
    char out[8] = {};
    EXPECT_EQ(slave.Read(out, 4), 4u);
    EXPECT_EQ(slave.Read(out + 4, 4), 2u);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(slave.Read(out, 1), 0u);
    EXPECT_EQ(slave.Write("x", 1), 0u);
    // Moving the read cursor back to 2 makes the next byte 'c'. GetSize stays the block's 6 bytes.
    slave.SetReadCursor(2);
    EXPECT_EQ(slave.Read(out, 1), 1u);
    EXPECT_EQ(out[0], 'c');
    EXPECT_EQ(slave.GetSize(), 6u);
}

TEST(IOSlaveMemory, WritableBlockStopsAtItsCapacity) {
    char block[5] = {};
    // With a third argument of 0, the 5-byte block starts empty: GetSize is 0 until writes land.
    Kiv::IOSlaveMemory slave(block, 5, 0);
    EXPECT_EQ(slave.GetSize(), 0u);
    EXPECT_EQ(slave.Write("abc", 3), 3u);
    // Only 2 of the 4 bytes fit, since 3 + 2 reaches the capacity of 5. Any later write returns 0.
    EXPECT_EQ(slave.Write("defg", 4), 2u);
    EXPECT_EQ(slave.Write("h", 1), 0u);
    EXPECT_EQ(std::string(block, 5), "abcde");
    EXPECT_EQ(slave.GetSize(), 5u);
    char out[5];
    EXPECT_EQ(slave.Read(out, 5), 5u); // the read cursor is its own
    // Moving the write cursor back overwrites 'b' in place and leaves the size at 5.
    slave.SetWriteCursor(1);
    EXPECT_EQ(slave.Write("Z", 1), 1u);
    EXPECT_EQ(std::string(block, 5), "aZcde");
}

TEST(IOSlaveFile, BufferedWritesReachTheFileAndReadsSeeThem) {
    TempFolder folder;
    Kiv::File file;
    ASSERT_TRUE(file.Open(folder.Path("out.bin").c_str(), 289).IsOk());
    std::string expected;
    {
        Kiv::IOSlaveFile slave(file);
        // Byte-by-byte writes of 200000 bytes push the slave through its buffering many times
        // over.
        for (int i = 0; i < 200000; ++i) {
            char byte = static_cast<char>('a' + i % 26);
            ASSERT_EQ(slave.Write(&byte, 1), 1u);
            expected += byte;
        }
        // Copy back from earlier output, as a decoder does with a match.
        slave.SetReadCursor(199990);
        // The read must see the just-written bytes, whether or not they have reached the file yet.
        char tail[10];
        ASSERT_EQ(slave.Read(tail, 10), 10u);
        EXPECT_EQ(std::string(tail, 10), expected.substr(199990));
        EXPECT_EQ(slave.Write(tail, 10), 10u);
        expected.append(tail, 10);
        EXPECT_EQ(slave.GetSize(), expected.size());
        // Rewinding the write cursor overwrites the first byte. expected mirrors it, so the file
        // must show the change after Flush.
        slave.SetWriteCursor(0);
        EXPECT_EQ(slave.Write("Q", 1), 1u);
        expected[0] = 'Q';
        EXPECT_TRUE(slave.Flush());
    }
    // The file is closed only after the slave's scope has ended.
    file.Close();
    EXPECT_EQ(folder.ReadFile("out.bin"), expected);
}

TEST(IOSlaveFile, ReadsFromTheFilePositionAndWritesToAReadOnlyFileFail) {
    TempFolder folder;
    folder.WriteFile("in.bin", "0123456789");
    Kiv::File file;
    ASSERT_TRUE(file.Open(folder.Path("in.bin").c_str(), 16).IsOk());
    // The slave starts reading where the file already stands, at 4, so only 6 of the 10 requested
    // bytes come back.
    file.Seek(4, 0);
    Kiv::IOSlaveFile slave(file);
    EXPECT_EQ(slave.GetReadCursor(), 4u);
    char out[10] = {};
    EXPECT_EQ(slave.Read(out, 10), 6u);
    EXPECT_STREQ(out, "456789");
    EXPECT_EQ(slave.Write("x", 1), 1u); // buffered
    // The buffered byte cannot be written to this file, so Flush reports failure and the file
    // keeps its bytes.
    EXPECT_FALSE(slave.Flush());
    EXPECT_EQ(slave.Write("y", 1), 0u); // the failure sticks
    EXPECT_EQ(folder.ReadFile("in.bin"), "0123456789");
}

} // namespace
