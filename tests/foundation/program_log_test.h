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
#include "support/temp_folder.h"

class ProgramLogTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        folder_ = temp_.Path();
        Kiv::Options options;
        options.ProcessRaw(("-LogFile=" + (folder_ / "log.txt").string()).c_str());
        ASSERT_TRUE(Kiv::Log::Init(options));
    }
    void TearDown() override { Kiv::Log::Shutdown(); }

    // The log lines written so far.
    std::string Logged() const {
        std::ifstream in(folder_ / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TempFolder temp_{"program_log_test"};
    std::filesystem::path folder_;
};
