// The kept listings: one table under one lock, bounded in the number of folders (a full
// table is emptied and fills again).
#include "engine/folder_listings.h"

#include <dirent.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/ascii.h"

namespace Kiv::FolderListings {

namespace {

constexpr size_t kMostFolders = 64;

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    std::vector<std::string> names;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, Listing> folders;
};

// Never destroyed: files may be opened by static destructors after main returns.
Table& Listings() {
    static auto* table = new Table;
    return *table;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Matches(const Listing& listing, const struct stat& status) {
    return listing.device == status.st_dev && listing.inode == status.st_ino &&
           Same(listing.changed, status.st_ctim);
}

bool Read(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return true;
}

bool Find(const std::vector<std::string>& names, std::string_view name, std::string& found) {
    const std::string* best = nullptr;
    for (const std::string& candidate : names) {
        if (!Ascii::EqualsIgnoreCase(candidate, name)) continue;
        if (!best || candidate < *best) best = &candidate;
    }
    if (best) found = *best;
    return best != nullptr;
}

void Keep(const std::string& folder, const struct stat& status, std::vector<std::string> names) {
    Table& table = Listings();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (table.folders.size() >= kMostFolders) table.folders.clear();
    table.folders[folder] = {status.st_dev, status.st_ino, status.st_ctim, std::move(names)};
}

}  // namespace

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool FindCaseVariant(const std::string& folder, const struct stat& status, const timespec& since,
                     std::string_view name, std::string& found) {
    const bool keepable = S_ISDIR(status.st_mode) && Before(status.st_ctim, since);
    if (keepable) {
        Table& table = Listings();
        std::lock_guard<std::mutex> hold(table.mutex);
        const auto kept = table.folders.find(folder);
        if (kept != table.folders.end() && Matches(kept->second, status))
            return Find(kept->second.names, name, found);
    }
    std::vector<std::string> names;
    if (!Read(folder, names)) return false;
    const bool any = Find(names, name, found);
    if (keepable) Keep(folder, status, std::move(names));
    return any;
}

bool FindCaseVariant(const std::string& folder, std::string_view name, std::string& found) {
    std::vector<std::string> names;
    return Read(folder, names) && Find(names, name, found);
}

}  // namespace Kiv::FolderListings
