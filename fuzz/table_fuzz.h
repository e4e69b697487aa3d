// Shared by the asset table's fuzz targets: a scratch folder in memory where the system has
// one (/dev/shm), so the store's flushes to disk cost nothing and a target runs thousands
// of inputs in its seconds, and the import of an earlier daemon's text table and journal
// into a fresh installation there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "daemon/asset_table.h"
#include "daemon/asset_table_names.h"
#include "fuzz_support.h"

namespace fuzz {

inline const std::filesystem::path& MemoryScratchFolder() {
    // Never destroyed, so the exit handler still finds it.
    static const std::filesystem::path* folder = [] {
        std::string pattern = "/dev/shm/kodrin_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) return new std::filesystem::path(ScratchFolder());
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(MemoryScratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// Opens an asset table over a fresh installation whose UserData holds the text table and
// the journal given (none when empty), so its start imports them; whether it opened.
inline bool ImportLegacyTable(const std::string& table, const std::string& journal) {
    const std::filesystem::path installation = MemoryScratchFolder() / "inst";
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
