// The permission bits of a file, as the tests of the table store's files read them: of the
// name itself, never through a link.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace daemon_test {

inline mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

} // namespace daemon_test
