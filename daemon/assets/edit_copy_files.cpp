// Making the files of an edit copy its own (edit_copy_files.h). A copy is made beside the edit
// copy, flushed, given the file's mode and renamed over the file.
#include "daemon/assets/edit_copy_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/folders/file_system.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/set_aside_endings.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/files/flush_path.h"

namespace fs = std::filesystem;

namespace {

std::string CannotRead(const std::string& shown, const fs::path& relative, int code) {
    return shown + " holds the file " + relative.generic_string() +
           ", which cannot be read: " + std::strerror(code);
}

// Replaces file by a copy of its own with the same bytes and mode, made in scratch; the
// cause when it cannot.
std::string MakeOwn(const fs::path& file, mode_t mode, const fs::path& scratch) {
    const fs::path copy = scratch / (std::to_string(::getpid()) + "_own-copy" + kMovingEnding);
    ::unlink(copy.c_str());
    std::string error;
    if (CopyFileDurably(file, copy, error) && ::chmod(copy.c_str(), mode & 07777) == 0 &&
        ::rename(copy.c_str(), file.c_str()) == 0) {
        if (FlushFolder(file.parent_path(), error)) return {};
        return error;
    }
    if (error.empty()) error = "cannot replace " + file.string() + ": " + std::strerror(errno);
    ::unlink(copy.c_str());
    return error;
}

// One plain file: readable, and with no other name once done.
std::string OwnFile(const fs::path& file, const fs::path& relative, const std::string& shown,
                    const fs::path& scratch) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return CannotRead(shown, relative, errno);
    struct stat status {};
    const bool stated = ::fstat(fd, &status) == 0;
    const int code = errno;
    ::close(fd);
    if (!stated) return CannotRead(shown, relative, code);
    if (status.st_nlink <= 1) return {};
    const std::string error = MakeOwn(file, status.st_mode, scratch);
    if (error.empty()) return {};
    return shown + " holds the file " + relative.generic_string() +
           ", which has other names, and no copy of its own can be made: " + error;
}

std::string OwnBelow(const fs::path& folder, const fs::path& relative, const std::string& shown,
                     const fs::path& scratch, int depth) {
    if (depth > kMaxAssetFolderDepth) return {};
    for (const fs::path& entry : FolderEntries(folder / relative)) {
        const fs::path below = relative / entry.filename();
        std::error_code failure;
        const fs::file_type type = fs::symlink_status(entry, failure).type();
        std::string refusal;
        if (type == fs::file_type::directory) {
            refusal = OwnBelow(folder, below, shown, scratch, depth + 1);
        } else if (type == fs::file_type::regular) {
            refusal = OwnFile(entry, below, shown, scratch);
        }
        if (!refusal.empty()) return refusal;
    }
    return {};
}

} // namespace

std::string OwnEditCopyFiles(const fs::path& editCopy, const std::string& shown) {
    return OwnBelow(editCopy, fs::path(), shown, editCopy.parent_path(), 0);
}
