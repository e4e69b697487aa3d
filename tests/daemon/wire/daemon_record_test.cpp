// The record file against texts written by hand: a payload in hex, cut after 64 KiB, or
// masked (with its length) for the requests that may carry the user's credential; a path
// with every byte outside the printable range, and "%", escaped. The file itself is made
// private, appended to line by line and never written through a link.
#include "daemon/wire/daemon_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/temp_folder.h"

namespace {

std::string Hex(size_t bytes, const char* pair) {
    std::string text;
    for (size_t i = 0; i < bytes; ++i)
        text += pair;
    return text;
}

TEST(DaemonRecordTest, PayloadsAreHexCutAfter64KiBOrMasked) {
    const size_t shown = 64 * 1024;
    const struct {
        WireBytes bytes;
        bool masked;
        std::string text;
    } cases[] = {
        {{}, false, " len=0 data="},
        {{0x00, 0xAB, 0x10}, false, " len=3 data=00ab10"},
        {WireBytes(shown, 0x5A), false, " len=65536 data=" + Hex(shown, "5a")},
        {WireBytes(shown + 1, 0x5A), false, " len=65537 data=" + Hex(shown, "5a") + "..."},
        {{0x70, 0x77}, true, " len=2 data=masked"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaemonRecord::Payload(c.bytes, c.masked), c.text) << c.bytes.size();
}

// The settings family (whose "internet" section holds the password) and the login credential.
TEST(DaemonRecordTest, OnlyTheRequestsThatMayCarryACredentialAreMasked) {
    for (const int32_t id : {100, 101, 102, 103, 242})
        EXPECT_TRUE(DaemonRecord::IsMasked(id)) << id;
    for (const int32_t id : {0, 21, 99, 104, 241, 243, 270})
        EXPECT_FALSE(DaemonRecord::IsMasked(id)) << id;
}

TEST(DaemonRecordTest, APathKeepsItsPrintableBytesAndEscapesTheRest) {
    EXPECT_EQ(DaemonRecord::PathText("\\my inst\\a%b\t!~\x7F\xC3\xA9"),
              "\\my%20inst\\a%25b%09!~%7F%C3%A9");
    EXPECT_EQ(DaemonRecord::PathText(""), "");
}

TEST(DaemonRecordTest, TheFileIsPrivateAppendedToAndNeverReachedThroughALink) {
    TempFolder folder;
    {
        DaemonRecord record;
        ASSERT_TRUE(record.Open(folder.Path("record.txt")));
        record.Line("connect 1");
    }
    struct stat status {};
    ASSERT_EQ(stat(folder.Path("record.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    {
        DaemonRecord record;
        ASSERT_TRUE(record.Open(folder.Path("record.txt")));
        record.Line("goodbye 1");
    }
    EXPECT_EQ(folder.ReadFile("record.txt"), "connect 1\ngoodbye 1\n");

    std::filesystem::create_symlink(folder.Path("record.txt"), folder.Path("link.txt"));
    DaemonRecord linked;
    EXPECT_FALSE(linked.Open(folder.Path("link.txt")));
    linked.Line("end reason=stopped");
    EXPECT_EQ(folder.ReadFile("record.txt"), "connect 1\ngoodbye 1\n");

    // No path: nothing is recorded, and that is no failure.
    DaemonRecord none;
    EXPECT_TRUE(none.Open(""));
    none.Line("connect 1");
}

} // namespace
