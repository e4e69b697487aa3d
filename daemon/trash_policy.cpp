// The trash's families of copies and their trimming.
#include "daemon/trash_policy.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "daemon/file_system.h"
#include "daemon/folder_move.h"

namespace fs = std::filesystem;

namespace {

// The kill point passed inside the removal of a copy the trimming gives up.
constexpr std::string_view kTrimKillStep = "trim-removing";

// The copy number of "name.<number>" (1 for the bare name); 0 when the suffix is none.
long CopyNumber(const std::string& entry, const std::string& name) {
    if (entry == name) return 1;
    if (entry.size() <= name.size() + 1 || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.')
        return 0;
    const std::string digits = entry.substr(name.size() + 1);
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The family a trash entry belongs to: its name without a copy number.
std::string FamilyOf(const std::string& entry) {
    const size_t dot = entry.rfind('.');
    if (dot == std::string::npos || dot == 0) return entry;
    const std::string family = entry.substr(0, dot);
    return CopyNumber(entry, family) > 0 ? family : entry;
}

} // namespace

fs::path TrashCopyPath(const fs::path& trash, const std::string& name, int n) {
    return n == 1 ? trash / name : trash / (name + "." + std::to_string(n));
}

fs::path KeepOnlyLatestInTrash(const fs::path& trash, const std::string& name,
                               const fs::path& kept) {
    for (int n = 1; n <= kMaxTrashCopies; ++n) {
        const fs::path copy = TrashCopyPath(trash, name, n);
        if (copy == kept) continue;
        if (!PathExists(copy)) break;
        GiveUpFolder(copy, kTrimKillStep);
    }
    const fs::path plain = TrashCopyPath(trash, name, 1);
    std::error_code error;
    if (kept == plain || PathExists(plain)) return kept;
    fs::rename(kept, plain, error);
    return error ? kept : plain;
}

int TidyTrash(const fs::path& trash) {
    std::map<std::string, std::pair<long, fs::path>> newest;
    std::vector<fs::path> older;
    for (const fs::path& entry : FolderEntries(trash)) {
        const std::string name = entry.filename().string();
        const std::string family = FamilyOf(name);
        const long number = CopyNumber(name, family);
        auto [found, added] = newest.try_emplace(family, number, entry);
        if (added) continue;
        if (number > found->second.first) {
            older.push_back(found->second.second);
            found->second = {number, entry};
        } else {
            older.push_back(entry);
        }
    }
    for (const fs::path& entry : older)
        GiveUpFolder(entry, kTrimKillStep);
    // The copy kept takes the plain name, so the family has no gap below it: the next copy
    // takes the number after it, and the highest number stays the newest copy.
    for (const auto& [family, kept] : newest) {
        const fs::path plain = trash / family;
        std::error_code error;
        if (kept.second == plain || PathExists(plain)) continue;
        fs::rename(kept.second, plain, error);
    }
    return static_cast<int>(older.size());
}
