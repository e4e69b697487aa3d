// The script machine's log lines reach the engine log as "ScriptLog> <text>", cut to the
// sink's 16,384-byte buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/kodrin_util.h"
#include "engine/log.h"
#include "engine/options.h"
#include "support/temp_folder.h"

namespace {

// Points the engine log at a new file, writes one message through the sink, and reads the file
// only after Log::Shutdown has ended the log.
std::string LoggedText(const std::string& message) {
    const test_support::TempFolder folder("kodrin-scriptlog");
    const std::filesystem::path file = folder.Path("log.txt");
    Kiv::Options options;
    options.ProcessRaw(("-LogFile=" + file.string()).c_str());
    Kiv::Log::Init(options);
    KodrinUtil::ScriptLogSink("%s", message.c_str());
    Kiv::Log::Shutdown();
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

TEST(ScriptLogSink, PrefixesAndCutsLongLines) {
    EXPECT_NE(LoggedText("compiled").find("ScriptLog> compiled"), std::string::npos);

    std::string logged = LoggedText(std::string(20000, 'x'));
    // Length of the run of x from first to last: 20,000 are sent and 16,383 remain, one fewer than
    // the buffer size.
    size_t run = logged.find_last_of('x') - logged.find('x') + 1;
    EXPECT_EQ(run, 16383u);
}

} // namespace
