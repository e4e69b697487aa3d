// A test fixture whose program log goes to a file in a scratch folder of its own; Logged()
// reads the lines written so far. The folder goes with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/log.h"
#include "engine/options.h"

class ProgramLogTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/program_log_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        Kiv::Options options;
        options.ProcessRaw(("-LogFile=" + (folder_ / "log.txt").string()).c_str());
        ASSERT_TRUE(Kiv::Log::Init(options));
    }
    void TearDown() override {
        Kiv::Log::Shutdown();
        std::filesystem::remove_all(folder_);
    }

    // The log lines written so far.
    std::string Logged() const {
        std::ifstream in(folder_ / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};
