// Kiv::Log: sinks chosen by the options (standard output, a file, nowhere), one client per
// name, whole lines.
#include "engine/log.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

// TearDown shuts the log down after each test, so every test starts with no sinks set by an
// earlier one.
class LogTest : public ::testing::Test {
  protected:
    void TearDown() override { Kiv::Log::Shutdown(); }
    // Builds Options from raw option text and returns what Log::Init reports for them.
    static bool Init(const std::string& text) {
        Kiv::Options options;
        options.ProcessRaw(text.c_str());
        return Kiv::Log::Init(options);
    }
};

TEST_F(LogTest, ClientsAreOnePerName) {
    Kiv::LogClient* a = Kiv::Log::GetClient("Kodrin");
    // A second lookup by the same name returns the same pointer. A level set through one pointer
    // is therefore seen through any later lookup.
    EXPECT_EQ(a, Kiv::Log::GetClient("Kodrin"));
    EXPECT_NE(a, Kiv::Log::GetClient("Other"));
    EXPECT_STREQ(a->GetName(), "Kodrin");
    a->SetLevel(2);
    EXPECT_EQ(Kiv::Log::GetClient("Kodrin")->GetLevel(), 2);
}

TEST_F(LogTest, LogFileGetsWholeLinesAppended) {
    TempFolder folder;
    // The existing line survives: the log file is appended to, not truncated.
    folder.WriteFile("log.txt", "earlier\n");
    ASSERT_TRUE(Init("-LogFile=" + folder.Path("log.txt")));
    Kiv::LogClient* client = Kiv::Log::GetClient("Kodrin");
    // A message with no trailing newline gets one, while the next message, which already ends in
    // one, gets no second.
    client->OutputString("%s", "InterfaceTextDB::GetString> Tag 'x' not found");
    client->OutputString("value %d\n", 42);
    Kiv::Log::Shutdown();
    // After Shutdown, output is dropped instead of reaching the file.
    client->OutputString("dropped after shut-down");
    EXPECT_EQ(folder.ReadFile("log.txt"),
              "earlier\nInterfaceTextDB::GetString> Tag 'x' not found\nvalue 42\n");
}

TEST_F(LogTest, StdOutOptionPrintsAndDevNullPrintsNothing) {
    ASSERT_TRUE(Init("-LogStdOut -LogFile=/dev/null"));
    testing::internal::CaptureStdout();
    Kiv::Log::GetClient("Kodrin")->OutputString("to the console");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to the console\n");

    // Init runs again without a Shutdown in between, and the new options replace the
    // standard-output sink.
    ASSERT_TRUE(Init("-LogFile=/dev/null"));
    testing::internal::CaptureStdout();
    Kiv::Log::GetClient("Kodrin")->OutputString("nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LogTest, UnopenableLogFileFailsInit) {
    TempFolder folder;
    // A log file in a folder that does not exist makes Init fail. Output afterwards must still be
    // accepted without harm.
    EXPECT_FALSE(Init("-LogFile=" + folder.Path("missing/log.txt")));
    Kiv::Log::GetClient("Kodrin")->OutputString("goes nowhere");
}

} // namespace
