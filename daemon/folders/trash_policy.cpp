// The trash's families of copies, the moves into it and their trimming (trash_policy.h).
#include "daemon/folders/trash_policy.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"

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

// Whether the trash entry is a folder kept under a name of its own.
bool IsUnadoptedName(const std::string& entry) {
    const std::string_view ending = kUnadoptedEnding;
    return entry.size() > ending.size() &&
           entry.compare(entry.size() - ending.size(), ending.size(), ending) == 0;
}

// The rule for the newest copy: the plain name (copy 1) is newer than every number, and a
// higher number newer than a lower one.
bool IsNewerCopy(long number, long than) {
    if (number == 1 || than == 1) return number == 1 && than != 1;
    return number > than;
}

// The newest copy of each family of the trash, with its number, from one listing; the other
// copies go to older. Families in skip, and folders kept under a name of their own, are left
// out.
std::map<std::string, std::pair<long, fs::path>> NewestOfFamilies(const fs::path& trash,
                                                                  const std::set<std::string>& skip,
                                                                  std::vector<fs::path>& older) {
    std::map<std::string, std::pair<long, fs::path>> newest;
    for (const fs::path& entry : FolderEntries(trash)) {
        const std::string name = entry.filename().string();
        const std::string family = FamilyOf(name);
        if (skip.count(family) || IsUnadoptedName(name)) continue;
        const long number = CopyNumber(name, family);
        auto [found, added] = newest.try_emplace(family, number, entry);
        if (added) continue;
        if (IsNewerCopy(number, found->second.first)) {
            older.push_back(found->second.second);
            found->second = {number, entry};
        } else {
            older.push_back(entry);
        }
    }
    return newest;
}

} // namespace

fs::path TrashCopyPath(const fs::path& trash, const std::string& name, int n) {
    return n == 1 ? trash / name : trash / (name + "." + std::to_string(n));
}

std::vector<fs::path> TrashCopiesNewestFirst(const fs::path& trash, const std::string& name) {
    std::vector<fs::path> copies;
    if (PathExists(trash / name)) copies.push_back(trash / name);
    for (int n = kMaxTrashCopies; n >= 2; --n) {
        const fs::path copy = TrashCopyPath(trash, name, n);
        if (PathExists(copy)) copies.push_back(copy);
    }
    return copies;
}

bool ClearTrashName(const fs::path& trash, const std::string& name, TrashMove& move,
                    const std::function<bool(const fs::path&)>& kept) {
    for (int n = 1; n <= kMaxTrashCopies; ++n) {
        const fs::path copy = TrashCopyPath(trash, name, n);
        if (!PathExists(copy)) break;
        if (kept && kept(copy)) continue;
        GiveUpFailure failure;
        if (!GiveUpStepFolder(copy, kTrimKillStep, failure)) move.left.push_back(failure);
    }
    move.kept = TrashCopyPath(trash, name, 1);
    return !PathExists(move.kept);
}

bool KeepUnadopted(const fs::path& folder, const fs::path& trash, const std::string& name,
                   fs::path& kept, std::string& error) {
    for (int n = 1; n <= kMaxTrashCopies; ++n) {
        const std::string numbered = n == 1 ? name : name + "." + std::to_string(n);
        kept = trash / (numbered + kUnadoptedEnding);
        if (!PathExists(kept)) return MoveFolder(folder, kept, error);
    }
    error = "the trash holds too many folders named " + name + kUnadoptedEnding;
    return false;
}

std::map<std::string, fs::path> NewestTrashCopies(const fs::path& trash) {
    std::vector<fs::path> older;
    std::map<std::string, fs::path> copies;
    for (const auto& [family, copy] : NewestOfFamilies(trash, {}, older))
        copies.emplace(family, copy.second);
    return copies;
}

TrashTrim TidyTrash(const fs::path& trash, const std::vector<std::string>& keep) {
    std::set<std::string> kept;
    for (const std::string& name : keep)
        kept.insert(FamilyOf(name));
    std::vector<fs::path> older;
    const std::map<std::string, std::pair<long, fs::path>> newest =
        NewestOfFamilies(trash, kept, older);
    TrashTrim trim;
    for (const fs::path& entry : older) {
        GiveUpFailure failure;
        if (GiveUpFolder(entry, kTrimKillStep, &failure)) {
            ++trim.removed;
        } else {
            trim.failures.push_back(failure.left.string() +
                                    ", an older copy, could not be removed: " + failure.cause);
        }
    }
    for (const auto& [family, copy] : newest) {
        const fs::path plain = trash / family;
        if (copy.second == plain || PathExists(plain)) continue;
        std::string error;
        if (!RenameFolder(copy.second, plain, error))
            trim.failures.push_back(copy.second.string() +
                                    ", the newest copy, could not take its plain name: " + error);
    }
    return trim;
}
