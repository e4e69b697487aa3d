// Base-relative file operations over Kiv::File. The joined path gets backslashes, which
// the engine's file layer reads as separators like "/".
#include "foundation/files/file_paths.h"

#include <algorithm>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "engine/file.h"
#include "engine/file_find.h"
#include "engine/path_policy.h"

namespace {

// Caps the recursion of ContainsAnyFileAt, so stack use stays bounded; a match lying deeper than
// this many folders below the start is not found.
constexpr int kMaxFolderDepth = 512;

// The base and path joined; nothing when there is no base and the path is relative.
std::optional<Kiv::File::Path> UnderBase(const Kiv::PString& base, const Kiv::File::Path& path) {
    // A relative path with no base has nothing to be rooted in, so it gives nothing. Most callers
    // then fail, but FileExistsUnder counts it as existing.
    if (base.IsEmpty() && !IsAbsolutePath(path)) return std::nullopt;
    Kiv::File::Path full = PathUnder(base, path);
    // The joined path uses one separator style, backslashes, whatever the base and the path were
    // written with.
    full.ReplaceForwardSlashes();
    return full;
}

bool ContainsAnyFileAt(std::string_view pattern, const Kiv::File::Path& folder, int depth) {
    // Reaching the cap ends only this subtree with false; the caller's loop goes on with its other
    // entries.
    if (depth >= kMaxFolderDepth) return false;
    Kiv::File::Path search = folder;
    // "*" lists every entry. The pattern is tested only on files, so folders are entered whatever
    // their names.
    search.AddPath("*");
    Kiv::File::Find find;
    if (!find.Open(search.c_str())) return false;
    while (find.Next()) {
        const std::string_view name = find.GetName();
        // Without this skip, "." or ".." would be entered again and the walk would never end.
        if (IsDotDirectory(name)) continue;
        if (!find.IsFolder()) {
            // The first matching file ends the whole search with true. An empty pattern matches
            // any file.
            if (pattern.empty() || Kiv::File::Find::Matches(pattern, name)) return true;
            continue;
        }
        Kiv::File::Path below = folder;
        below.AddPath(find.GetName());
        // A link to a folder is not entered, so a link back up the tree cannot make the walk
        // endless.
        if (!IsSymbolicLink(below) && ContainsAnyFileAt(pattern, below, depth + 1)) return true;
    }
    return false;
}

} // namespace

bool IsAbsolutePath(const Kiv::File::Path& path) {
    return path.IsAbsolute();
}

Kiv::File::Path PathUnder(const Kiv::PString& base, const Kiv::File::Path& path) {
    // Unlike UnderBase, an empty base gives the path back unchanged, even a relative one, and its
    // separators are left as written.
    if (base.IsEmpty()) return path;
    Kiv::File::Path full(base.c_str());
    full.AddPath(path.c_str());
    return full;
}

bool MakeDirectoryUnder(const Kiv::PString& base, const Kiv::File::Path& path) {
    const std::optional<Kiv::File::Path> full = UnderBase(base, path);
    return full && Kiv::File::Md(full->c_str()).IsOk();
}

bool RenameFileUnder(const Kiv::PString& base, const Kiv::File::Path& from,
                     const Kiv::File::Path& to) {
    const std::optional<Kiv::File::Path> fullFrom = UnderBase(base, from);
    const std::optional<Kiv::File::Path> fullTo = UnderBase(base, to);
    return fullFrom && fullTo && Kiv::File::Rename(fullFrom->c_str(), fullTo->c_str()).IsOk();
}

bool FileExistsUnder(const Kiv::PString& base, const Kiv::File::Path& path) {
    const std::optional<Kiv::File::Path> full = UnderBase(base, path);
    // Without a base, a relative path counts as existing and the disk is never asked.
    return !full || Kiv::File::Exists(full->c_str()).IsOk();
}

bool DeleteTreeUnder(const Kiv::PString& base, const Kiv::File::Path& path) {
    // An empty path is refused before any joining, whether or not there is a base.
    if (path.IsEmpty()) return false;
    const std::optional<Kiv::File::Path> full = UnderBase(base, path);
    if (!full) return false;
    // The path is first removed as a folder tree; only when that fails is it unlinked as a single
    // file.
    return Kiv::File::Prune(full->c_str()).IsOk() || Kiv::File::Unlink(full->c_str()).IsOk();
}

bool ContainsAnyFile(const char* pattern, const Kiv::File::Path& folder) {
    // A null pattern becomes empty, which matches any file.
    return ContainsAnyFileAt(pattern ? pattern : "", folder, 0);
}

bool IsDotDirectory(std::string_view name) {
    return name == "." || name == "..";
}

bool IsSymbolicLink(const Kiv::File::Path& path) {
    // The path is resolved as the file layer resolves it, so lstat sees the entry the walk
    // reached, without following a link at its end.
    const std::string resolved = Kiv::PathPolicy::Resolve(path.View());
    struct stat status {};
    return lstat(resolved.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

size_t CanonicalisePath(Kiv::File::Path& path) {
    const size_t before = path.Length();
    // An empty path is left alone, and its length, 0, is returned.
    if (path.IsEmpty()) return before;
    // The length before normalising is returned, not the new one, so callers can compare the two.
    path.Normalize().ReplaceForwardSlashes().DelSlash();
    return before;
}

std::string WithForwardSlashes(std::string_view path) {
    std::string text(path);
    // Every backslash is turned, including any that is part of a name.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
