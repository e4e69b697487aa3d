// The walk of an asset folder for entries it may not hold, without following any link below
// it, and the texts of the rule's refusals.
#include "daemon/folders/asset_folder_rule.h"

#include <algorithm>
#include <vector>

#include "foundation/cdp/cdp_archive.h"
#include "foundation/soup/asset_config_file.h"

namespace fs = std::filesystem;

namespace {

// What the entry is, in a refusal; empty for a folder or a plain file.
std::string ForeignKind(fs::file_type type) {
    // Folders and plain files need no noun in a refusal; each other type gets the noun used after
    // "holds", and any type not listed is named "the special file".
    switch (type) {
    case fs::file_type::directory:
    case fs::file_type::regular:
        return {};
    case fs::file_type::symlink:
        return "the link";
    case fs::file_type::fifo:
        return "the FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
        return "the device";
    case fs::file_type::socket:
        return "the socket";
    default:
        return "the special file";
    }
}

// For example a link at art/a.png in kuid_12_1_0 gives "kuid_12_1_0 holds the link art/a.png: an
// asset folder holds only folders and plain files; put a copy of what it names in its place, or
// remove it"; only links get that advice.
std::string EntryRefusal(const std::string& shown, const std::string& kind,
                         const fs::path& relative) {
    std::string refusal = shown + " holds " + kind + " " + relative.generic_string() +
                          ": an asset folder holds only folders and plain files";
    if (kind == "the link")
        return refusal + "; put a copy of what it names in its place, or remove it";
    return refusal + "; remove it";
}

// The folder's entries, sorted by name; false when it cannot be read.
bool SortedEntries(const fs::path& folder, std::vector<fs::directory_entry>& entries) {
    // Reading stops at the first error, and false tells the caller not to trust the partial list;
    // sorting by name makes the first refusal the same whatever order the system lists entries in.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    return !error;
}

std::string RefusalBelow(const fs::path& folder, const fs::path& relative, const std::string& shown,
                         int depth) {
    // depth is 0 at the folder itself and grows by one per level, so a tree one level deeper than
    // kMaxAssetFolderDepth is refused before it is read.
    if (depth > kMaxAssetFolderDepth) return DepthRefusal(shown);
    std::vector<fs::directory_entry> entries;
    if (!SortedEntries(folder / relative, entries)) {
        // relative is empty only at the top, so an unreadable top folder gives no refusal while an
        // unreadable folder below it does.
        if (relative.empty()) return {}; // the caller says why the folder itself is not there
        return shown + " holds the folder " + relative.generic_string() + ", which cannot be read";
    }
    for (const fs::directory_entry& entry : entries) {
        std::error_code error;
        // symlink_status does not follow links, so a link to a folder is refused as a link instead
        // of being walked.
        const fs::file_type type = entry.symlink_status(error).type();
        const fs::path below = relative / entry.path().filename();
        if (error) return shown + " holds " + below.generic_string() + ", which cannot be read";
        const std::string kind = ForeignKind(type);
        if (!kind.empty()) return EntryRefusal(shown, kind, below);
        // Plain files need no more checks; only folders are descended, and the first refusal found
        // below ends the whole walk.
        if (type != fs::file_type::directory) continue;
        std::string refusal = RefusalBelow(folder, below, shown, depth + 1);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

} // namespace

// The walk starts at the folder itself with an empty relative path and depth 0.
std::string ForeignEntryRefusal(const fs::path& folder, const std::string& shown) {
    return RefusalBelow(folder, fs::path(), shown, 0);
}

std::string FolderItselfRefusal(const fs::path& folder, const std::string& shown) {
    std::error_code error;
    // symlink_status sees a link named as the folder as a link, not as the folder it names.
    const fs::file_type type = fs::symlink_status(folder, error).type();
    if (type == fs::file_type::not_found || type == fs::file_type::directory) return {};
    // "the link" becomes "a link", so the sentence reads "<shown> is itself a link: ..."; a
    // regular file reads "a plain file".
    const std::string kind = type == fs::file_type::regular ? "a plain file" : ForeignKind(type);
    std::string refusal =
        shown + " is itself " + (kind.rfind("the ", 0) == 0 ? "a " + kind.substr(4) : kind) +
        ": an asset folder is a folder of its own, holding only folders and plain files";
    if (type == fs::file_type::symlink)
        return refusal + "; put a copy of what it names in its place";
    return refusal;
}

std::string BothConfigsRefusal(const std::string& shown) {
    return shown + " holds both " + kAssetConfigBinary + " and " + kAssetConfigText + ": " +
           kAssetConfigBinary + " is the asset's config and " + kAssetConfigText +
           " would lie beside it unread; remove the one that is not the config";
}

std::string DepthRefusal(const std::string& shown) {
    // The limit in the sentence is taken from kMaxAssetFolderDepth, so the text follows the
    // constant.
    return shown + " holds folders nested more than " + std::to_string(kMaxAssetFolderDepth) +
           " levels deep";
}
