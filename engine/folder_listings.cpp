// The kept listings: one table under one lock, bounded in the number of folders (a full
// table is emptied and fills again). A folder that cannot be kept is matched as it is read,
// without gathering its names.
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

// Calls take(name) for every entry of folder; false when the folder cannot be read.
template <class Take> bool ReadEach(const std::string& folder, Take take) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir))
        take(std::string_view(entry->d_name));
    closedir(dir);
    return true;
}

// The byte-wise smallest of the candidates offered that equal name ignoring case.
class Match {
  public:
    explicit Match(std::string_view name) : name_(name) {}
    void Offer(std::string_view candidate) {
        if (!Ascii::EqualsIgnoreCase(candidate, name_)) return;
        if (!any_ || candidate < std::string_view(best_)) best_ = candidate;
        any_ = true;
    }
    bool Take(std::string& found) const {
        if (any_) found = best_;
        return any_;
    }

  private:
    std::string_view name_;
    std::string best_;
    bool any_ = false;
};

bool Find(const std::vector<std::string>& names, std::string_view name, std::string& found) {
    Match match(name);
    for (const std::string& candidate : names)
        match.Offer(candidate);
    return match.Take(found);
}

void Keep(const std::string& folder, const struct stat& status, std::vector<std::string> names) {
    Table& table = Listings();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (table.folders.size() >= kMostFolders) table.folders.clear();
    table.folders[folder] = {status.st_dev, status.st_ino, status.st_ctim, std::move(names)};
}

} // namespace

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
    if (!keepable) return FindCaseVariant(folder, name, found);
    std::vector<std::string> names;
    if (!ReadEach(folder, [&names](std::string_view entry) { names.emplace_back(entry); }))
        return false;
    const bool any = Find(names, name, found);
    Keep(folder, status, std::move(names));
    return any;
}

bool FindCaseVariant(const std::string& folder, std::string_view name, std::string& found) {
    Match match(name);
    return ReadEach(folder, [&match](std::string_view entry) { match.Offer(entry); }) &&
           match.Take(found);
}

} // namespace Kiv::FolderListings
