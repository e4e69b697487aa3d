// Report names that are not taken yet: the name itself, then "_2", "_3" between base and
// extension; every call creates its file, and paths that cannot be made fail cleanly.
#include "foundation/crash/unique_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/temp_folder.h"

namespace {

// Each case gets a fresh folder, and existing files must keep their content. "_N" goes before the
// last dot ("a.b.txt" gives "a.b_2.txt") or at the end when there is no dot. The plain name is
// tried first, so a taken "_2" alone does not matter.
TEST(CrashUniqueFile, NextFreeCandidate) {
    struct Case {
        std::vector<std::string> existing;
        const char* name;
        const char* expected;
    } cases[] = {
        {{}, "Kodrin-49933.dmp", "Kodrin-49933.dmp"},
        {{"Kodrin-49933.dmp"}, "Kodrin-49933.dmp", "Kodrin-49933_2.dmp"},
        {{"Kodrin-49933.dmp", "Kodrin-49933_2.dmp"}, "Kodrin-49933.dmp", "Kodrin-49933_3.dmp"},
        {{"Kodrin-49933_2.dmp"}, "Kodrin-49933.dmp", "Kodrin-49933.dmp"},
        {{"a.b.txt"}, "a.b.txt", "a.b_2.txt"},
        {{"report"}, "report", "report_2"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const std::string& name : c.existing)
            folder.WriteFile(name, "old");
        char path[512];
        // On success the full path is written into path, and the returned descriptor is open on
        // the newly created file.
        int fd = CreateUniqueFile(folder.Root().c_str(), c.name, path, sizeof path);
        ASSERT_GE(fd, 0) << c.expected;
        close(fd);
        EXPECT_EQ(std::string(path), folder.Path(c.expected));
        EXPECT_TRUE(folder.Exists(c.expected));
        for (const std::string& name : c.existing)
            EXPECT_EQ(folder.ReadFile(name), "old");
    }
}

TEST(CrashUniqueFile, FolderWithTrailingSlashAndRepeatedCalls) {
    TempFolder folder;
    std::string root = folder.Root() + "/";
    char path[512];
    // The trailing slash must not double the separator in path. Each call creates its file, so the
    // next call finds it taken and moves on: r, r_2, r_3.
    for (const char* expected : {"r.dmp", "r_2.dmp", "r_3.dmp"}) {
        int fd = CreateUniqueFile(root.c_str(), "r.dmp", path, sizeof path);
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_EQ(std::string(path), folder.Path(expected));
    }
}

TEST(CrashUniqueFile, FailsWithoutCreatingWhenThePathCannotBeMade) {
    TempFolder folder;
    char small[8];
    // An 8-byte buffer cannot hold the full path, so the call returns -1 without creating
    // anything.
    EXPECT_EQ(CreateUniqueFile(folder.Root().c_str(), "r.dmp", small, sizeof small), -1);
    char path[512];
    std::string missing = folder.Path("no/such/folder");
    // A parent folder that does not exist also gives -1. Neither failure leaves r.dmp in the root.
    EXPECT_EQ(CreateUniqueFile(missing.c_str(), "r.dmp", path, sizeof path), -1);
    EXPECT_FALSE(folder.Exists("r.dmp"));
}

} // namespace
