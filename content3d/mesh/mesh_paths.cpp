// Folder and file-name parts of mesh paths.
#include "content3d/mesh/mesh_paths.h"

#include <string>

#include "engine/file_path.h"
#include "engine/resource.h"

namespace Kiv {

namespace {

// Either separator counts.
size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

} // namespace

// "a/b/c.x" gives "a/b"; a path without a separator gives an empty folder.
std::string_view FolderOf(std::string_view path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// A path without a separator is its own file name.
std::string_view FileNameOf(std::string_view path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Resource "m/x.msh" with file "t\y.png" gives "m/y.png". With no resource, or a resource name
// without a folder, the bare file name is returned.
PString PlaceInResourceFolder(const Resource* resource, const PString& file) {
    const std::string_view name = FileNameOf(file.View());
    const std::string_view folder =
        resource ? FolderOf(resource->GetName().View()) : std::string_view();
    if (folder.empty()) return PString(name);
    std::string path(folder);
    path += '/';
    path += name;
    return PString(path);
}

// Absolute paths are refused. So is any path that normalises to ".." or to something starting
// "../", such as "a/../../b".
bool StaysInFolder(std::string_view name) {
    File::Path path(name);
    if (path.IsAbsolute()) return false;
    const std::string_view normal = path.Normalize().View();
    return normal != ".." && !normal.starts_with("../");
}

} // namespace Kiv
