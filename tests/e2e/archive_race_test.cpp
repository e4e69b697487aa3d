// createcdp racing an install of the same asset (the daemon's scripted archive race installs
// a folder over the asset while its archive is read): the install is refused, so createcdp
// never ends with 0 and an archive that lacks files; the archive installs every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

constexpr int kFiles = 60;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

size_t FileCount(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) ++count;
    }
    return count;
}

TEST(ArchiveRaceE2E, AnArchiveIsNeverMadeOfAFolderAnInstallReplaces) {
    Installation install;
    const fs::path lamp = install.FilesFolder() / "Lamp";
    Write(lamp / "config.txt", "kuid <kuid:12:5>\nkind \"scenery\"\nusername \"Lamp\"\n");
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "part" + std::to_string(i) + ".txt";
        Write(lamp / "parts" / name, std::string(500, static_cast<char>('a' + i % 26)));
    }
    const fs::path newer = install.FilesFolder() / "NewLamp";
    Write(newer / "config.txt", "kuid <kuid:12:5>\nkind \"scenery\"\nusername \"New lamp\"\n");
    install.SetDaemonScript("archive-race \"" + newer.string() + "\"\n");
    ASSERT_EQ(install.Run({"installfrompath", lamp.string()}).exitCode, 0);

    const fs::path archive = install.FilesFolder() / "Lamp.cdp";
    const ToolResult made = install.Run({"createcdp", archive.string(), "<kuid:12:5>"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const ToolResult printed = install.Run({"printconfig", "<kuid:12:5>"});
    EXPECT_NE(printed.out.find("\"Lamp\""), std::string::npos) << printed.out;

    // Installed elsewhere, the archive brings every file.
    Installation other;
    const ToolResult installed = other.Run({"installcdp", archive.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out;
    const fs::path local = other.Root() / "UserData" / "local";
    ASSERT_EQ(FileCount(local), static_cast<size_t>(kFiles + 1)) << installed.out;

    // Once the archive is made, the install goes through.
    EXPECT_EQ(install.Run({"installfrompath", newer.string()}).exitCode, 0);
}

} // namespace
