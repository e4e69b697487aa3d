// LogMessage reaches the engine log's sink as one line.
#include "foundation/console/log_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/log.h"
#include "engine/options.h"
#include "support/temp_folder.h"

namespace {

TEST(LogMessage, WritesOneLineToTheEngineLog) {
    const test_support::TempFolder folder("log_message_test");
    ASSERT_TRUE(folder.Ok());
    const std::string logPath = folder.Path("log.txt");
    Kiv::Options options;
    // The log writes to the file given by -LogFile, here a file in the temporary folder.
    options.ProcessRaw(("-LogFile=" + logPath).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));
    LogMessage("InterfaceTextDB::GetString> Tag '%s' not found in '%s'", "$x", "en");
    // The percent sign travels as an argument, not in the format, so it reaches the log as
    // written.
    LogMessage("%s", "100% sure");
    // The file is read only after Shutdown, when both lines are expected in it.
    Kiv::Log::Shutdown();
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "InterfaceTextDB::GetString> Tag '$x' not found in 'en'\n100% sure\n");
}

} // namespace
