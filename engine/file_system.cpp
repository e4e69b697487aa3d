// The file-system statics of Kiv::File: existence, removal, renaming without replacing,
// folder creation with parents, tree removal (descriptor-relative, never following a link,
// a loop of any depth), the working folder and location substitutions (folders through
// the path policy, archives through the archive mount table).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/file.h"
#include "engine/path_policy.h"
#include "engine/resource_archive.h"

namespace Kiv {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Names in the folder open at handle, without "." and "..".
std::vector<std::string> ListNames(int handle) {
    std::vector<std::string> names;
    int copy = dup(handle);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string name(entry->d_name);
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

// A folder on the way down of a tree's removal: its name in its parent, its identity (to
// know the way back up leads where the way down came from) and its folders still to remove.
struct TreeLevel {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> folders;
};

// Removes the entry unless it is a folder (a link is an entry, never followed); a folder
// joins folders instead.
FileResult RemoveUnlessFolder(int folder, const std::string& name,
                              std::vector<std::string>& folders) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return FileResult::FromErrno(errno);
    if (S_ISDIR(status.st_mode)) {
        folders.push_back(name);
        return FileResult();
    }
    if (unlinkat(folder, name.c_str(), 0) != 0) return FileResult::FromErrno(errno);
    return FileResult();
}

// Opens the folder name below parent without following a link, removes everything in it but
// its folders, and adds it to levels with those. On success handle holds the open folder.
FileResult EnterFolder(int parent, const std::string& name, int& handle,
                       std::vector<TreeLevel>& levels) {
    const int folder =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return FileResult::FromErrno(errno);
    TreeLevel level;
    level.name = name;
    struct stat status {};
    FileResult result = fstat(folder, &status) == 0 ? FileResult() : FileResult::FromErrno(errno);
    level.device = status.st_dev;
    level.inode = status.st_ino;
    for (const std::string& entry : ListNames(folder)) {
        if (result) result = RemoveUnlessFolder(folder, entry, level.folders);
    }
    if (!result) {
        close(folder);
        return result;
    }
    handle = folder;
    levels.push_back(std::move(level));
    return result;
}

// Goes from the emptied folder at the top of levels (open at handle) up to its parent, which
// must be the level below it (a folder moved meanwhile would lead elsewhere), and removes
// it there. handle then holds the parent.
FileResult LeaveFolder(int& handle, std::vector<TreeLevel>& levels) {
    const int parent = openat(handle, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(handle);
    handle = parent;
    if (parent < 0) return FileResult::FromErrno(errno);
    const std::string name = std::move(levels.back().name);
    levels.pop_back();
    struct stat status;
    if (fstat(parent, &status) != 0) return FileResult::FromErrno(errno);
    if (status.st_dev != levels.back().device || status.st_ino != levels.back().inode)
        return FileResult(FileResult::kFailed);
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return FileResult::FromErrno(errno);
    return FileResult();
}

// Removes the folder name below parent with everything below it, never following a link.
// The walk is a loop, not a recursion, and keeps one folder open, going back up through
// "..": neither the tree's depth nor the limit on open files stops it.
FileResult RemoveTree(int parent, const std::string& name) {
    std::vector<TreeLevel> levels;
    int handle = -1;
    FileResult result = EnterFolder(parent, name, handle, levels);
    while (result) {
        std::vector<std::string>& folders = levels.back().folders;
        if (!folders.empty()) {
            const std::string next = std::move(folders.back());
            folders.pop_back();
            int child = -1;
            result = EnterFolder(handle, next, child, levels);
            if (!result) break;
            close(handle);
            handle = child;
        } else if (levels.size() > 1) {
            result = LeaveFolder(handle, levels);
        } else {
            break;
        }
    }
    if (handle >= 0) close(handle);
    if (!result) return result;
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return FileResult::FromErrno(errno);
    return FileResult();
}

FileResult MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return FileResult();
    if (errno == EEXIST && IsFolder(path)) return FileResult();
    if (errno == EEXIST) return FileResult(FileResult::kNotAFolder, ENOTDIR);
    return FileResult::FromErrno(errno);
}

} // namespace

File::Result File::Exists(const char* path) {
    if (!path || !*path) return Result(Result::kInvalidArgument);
    struct stat status;
    if (stat(PathPolicy::Resolve(path).c_str(), &status) != 0) return Result::FromErrno(errno);
    return Result();
}

File::Result File::Unlink(const char* path) {
    if (!path || !*path) return Result(Result::kInvalidArgument);
    std::string real = PathPolicy::Resolve(path);
    struct stat status;
    if (lstat(real.c_str(), &status) != 0) return Result::FromErrno(errno);
    if (S_ISDIR(status.st_mode)) return Result(Result::kIsAFolder, EISDIR);
    if (unlink(real.c_str()) != 0) return Result::FromErrno(errno);
    return Result();
}

File::Result File::Rename(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return Result(Result::kInvalidArgument);
    std::string source = PathPolicy::Resolve(from);
    std::string target = PathPolicy::Resolve(to);
    // A change of case only: the target resolves to the source itself.
    if (target == source) target = PathPolicy::ResolveParent(to);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Result();
    if (errno != EINVAL) return Result::FromErrno(errno);
    // A file system without no-replace renames.
    struct stat status;
    if (lstat(target.c_str(), &status) == 0) return Result(Result::kAlreadyExists, EEXIST);
    if (rename(source.c_str(), target.c_str()) != 0) return Result::FromErrno(errno);
    return Result();
}

File::Result File::Md(const char* path) {
    if (!path || !*path) return Result(Result::kInvalidArgument);
    std::string real = PathPolicy::Resolve(path);
    if (IsFolder(real)) return Result();
    for (size_t slash = real.find('/', 1); slash != std::string::npos;
         slash = real.find('/', slash + 1)) {
        Result made = MakeFolder(real.substr(0, slash));
        if (!made) return made;
    }
    return MakeFolder(real);
}

File::Result File::Prune(const char* path) {
    if (!path || !*path) return Result(Result::kInvalidArgument);
    std::string real = PathPolicy::Resolve(path);
    struct stat status;
    if (lstat(real.c_str(), &status) != 0) return Result::FromErrno(errno);
    if (!S_ISDIR(status.st_mode)) return Result(Result::kNotAFolder, ENOTDIR);
    return RemoveTree(AT_FDCWD, real);
}

String File::GetCwd() {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return String();
        buffer.resize(buffer.size() * 2);
    }
    return String(buffer.data());
}

bool File::Subst(const char* name, const char* target, bool isFolder) {
    if (!name) return false;
    ResourceArchive::Unmount(name);
    if (!target || !*target || isFolder) {
        PathPolicy::SetLocation(name, target ? target : "");
        return true;
    }
    PathPolicy::SetLocation(name, "");
    std::string error;
    std::shared_ptr<const ResourceArchive> archive = ResourceArchive::Open(target, error);
    if (!archive) return false;
    ResourceArchive::Mount(name, std::move(archive));
    return true;
}

} // namespace Kiv
