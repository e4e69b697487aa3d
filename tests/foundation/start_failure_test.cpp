// The daemon's start failure file: a client reads the reason only of the process it
// launched, never an older daemon's (by its id, and by the file's stamp from before the
// launch), and nothing from a file that is not one the daemon wrote.
#include "foundation/ipc/start_failure.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(StartFailure, AReasonIsReadOnlyByTheProcessThatWroteIt) {
    test_support::TempFolder folder("start-failure");
    const std::string userData = folder.Path();
    EXPECT_EQ(ReadStartFailure(userData, 77), "");

    ASSERT_TRUE(WriteStartFailure(userData, 77, "cannot open the lock file /u/kavdaemon.lock: x"));
    std::ifstream in(StartFailurePath(userData), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "77\ncannot open the lock file /u/kavdaemon.lock: x\n");
    EXPECT_EQ(StartFailurePath(userData), (fs::path(userData) / "kavdaemon.failed").string());
    EXPECT_EQ(ReadStartFailure(userData, 77), "cannot open the lock file /u/kavdaemon.lock: x");
    EXPECT_EQ(ReadStartFailure(userData, 7), "");
    EXPECT_EQ(ReadStartFailure(userData, 777), "");
    EXPECT_EQ(ReadStartFailure(userData, 0), "");

    // A reason of several lines is kept on one.
    ASSERT_TRUE(WriteStartFailure(userData, 78, "first\nsecond\r\n"));
    EXPECT_EQ(ReadStartFailure(userData, 78), "first second  ");

    // A file still as it was before a launch is not the launched daemon's, even with its id;
    // the same words written again are.
    EXPECT_EQ(StartFailureStamp(userData + "/missing"), "");
    const std::string before = StartFailureStamp(userData);
    ASSERT_NE(before, "");
    EXPECT_EQ(ReadStartFailure(userData, 78, before), "");
    ASSERT_TRUE(WriteStartFailure(userData, 78, "first\nsecond\r\n"));
    EXPECT_NE(StartFailureStamp(userData), before);
    EXPECT_EQ(ReadStartFailure(userData, 78, before), "first second  ");

    RemoveStartFailure(userData);
    EXPECT_FALSE(fs::exists(StartFailurePath(userData)));
    EXPECT_EQ(ReadStartFailure(userData, 78), "");
}

TEST(StartFailure, AFileTheDaemonDidNotWriteGivesNoReason) {
    test_support::TempFolder folder("start-failure");
    const std::string userData = folder.Path();
    const std::string texts[] = {"",
                                 "77",
                                 "77\n",
                                 "77\nno end",
                                 "77\na\nb\n",
                                 " 77\nr\n",
                                 "77\n" + std::string(70000, 'x') + "\n"};
    for (const std::string& text : texts) {
        std::ofstream(StartFailurePath(userData), std::ios::binary) << text;
        EXPECT_EQ(ReadStartFailure(userData, 77), "") << text.substr(0, 20);
    }
    EXPECT_EQ(ReadStartFailure(userData + "/missing", 77), "");
}

} // namespace
