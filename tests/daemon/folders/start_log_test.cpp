// The start log's stamp: the local date and time in a form that reads without a key.
#include <gtest/gtest.h>

#include <ctime>

#include "daemon/folders/start_log.h"

namespace {

TEST(StartLog, TheStampIsTheLocalDateAndTimeOfTheStart) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 13;
    local.tm_hour = 16;
    local.tm_min = 40;
    local.tm_sec = 5;
    EXPECT_EQ(StartLogStamp(local), "2026-12-13 16:40:05 ");
    local = {};
    local.tm_year = 2027 - 1900;
    local.tm_mday = 2;
    local.tm_hour = 3;
    local.tm_min = 4;
    EXPECT_EQ(StartLogStamp(local), "2027-01-02 03:04:00 ");
}

} // namespace
