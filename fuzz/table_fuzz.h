// Shared by the asset table's fuzz targets: a scratch folder of the process, and the import
// of an earlier daemon's text table and journal into a fresh installation there. The folder
// is made by mkdtemp under $TMPDIR (else /tmp) as "kodrin_table_fuzz_<pid>_XXXXXX" and
// removed at exit; a run that ends without its exit handlers (a crash, libFuzzer's time-out
// or memory limit, a kill) leaves it, and the next run removes every such folder of its
// user whose process is gone. The store flushes every change to disk: a TMPDIR in memory
// (/dev/shm) makes the targets run many more inputs in their seconds.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "daemon/assets/asset_table.h"
#include "daemon/folders/asset_table_names.h"
#include "fuzz_support.h"

namespace fuzz {

inline constexpr std::string_view kTableScratchPrefix = "kodrin_table_fuzz_";

// The process whose scratch folder name is given, or 0 when the name is not of that form.
inline pid_t ScratchOwner(const std::string& name) {
    if (name.rfind(kTableScratchPrefix, 0) != 0) return 0;
    const char* digits = name.c_str() + kTableScratchPrefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '_' || errno != 0 || pid <= 0 || pid != static_cast<pid_t>(pid))
        return 0;
    return static_cast<pid_t>(pid);
}

// Removes the scratch folders of this user, under root, whose process has ended.
inline void RemoveScratchOfEndedRuns(const std::filesystem::path& root) {
    std::error_code failure;
    std::filesystem::directory_iterator it(root, failure);
    for (; !failure && it != std::filesystem::directory_iterator(); it.increment(failure)) {
        const pid_t owner = ScratchOwner(it->path().filename().string());
        struct stat status {};
        if (owner == 0 || ::lstat(it->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::getuid()) {
            continue;
        }
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
}

inline const std::filesystem::path& TableScratchFolder() {
    // Never destroyed, so the exit handler still finds it.
    static const std::filesystem::path* folder = [] {
        std::error_code failure;
        std::filesystem::path root = std::filesystem::temp_directory_path(failure);
        if (failure) root = "/tmp";
        RemoveScratchOfEndedRuns(root);
        std::string pattern =
            (root / (std::string(kTableScratchPrefix) + std::to_string(::getpid()) + "_XXXXXX"))
                .string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TableScratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// Opens an asset table over a fresh installation whose UserData holds the text table and
// the journal given (none when empty), so its start imports them; whether it opened.
inline bool ImportLegacyTable(const std::string& table, const std::string& journal) {
    const std::filesystem::path installation = TableScratchFolder() / "inst";
    std::error_code ignored;
    std::filesystem::remove_all(installation, ignored);
    std::filesystem::create_directories(installation / "UserData" / kLocal / "a");
    const auto write = [&installation](const char* name, const std::string& bytes) {
        if (bytes.empty()) return;
        WriteFile(installation / "UserData" / name, reinterpret_cast<const uint8_t*>(bytes.data()),
                  bytes.size());
    };
    write(kTableFileName, table);
    write(kTableJournalName, journal);
    AssetTable assets(installation);
    std::string error;
    const bool opened = assets.Open(error);
    Require(opened == error.empty(), "a table opens without a cause or fails with one");
    for (const AssetRecord& record : assets.All())
        Require(record.folder.find('/') == std::string::npos, "no record leads outside");
    return opened;
}

} // namespace fuzz
