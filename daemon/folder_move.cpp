// Folder moves with the copy fallback, and the removal of folders given up. Copies use
// POSIX calls so that every file and folder can be flushed (fsync) before the copy is
// renamed into place and the source goes.
#include "daemon/folder_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "daemon/daemon_log.h"
#include "daemon/file_system.h"
#include "daemon/kill_point.h"
#include "daemon/set_aside_endings.h"

namespace fs = std::filesystem;

namespace {

std::atomic<FolderRenameFunction> gRename{&std::rename};

// Folders nested deeper than this are not copied.
constexpr int kMaxDepth = 512;

std::string Cause(const std::string& what, const fs::path& path, int code) {
    return what + " " + path.string() + ": " + std::strerror(code);
}

bool Flush(const fs::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int code = errno;
        if (fd >= 0) ::close(fd);
        error = Cause("cannot flush", path, code);
        return false;
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool CopyFileDurably(const fs::path& from, const fs::path& to, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = Cause("cannot read", from, errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error = Cause("cannot write", to, errno);
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Cause("cannot read", from, errno);
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
            error = Cause("cannot write", to, errno);
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0) {
        error = Cause("cannot flush", to, errno);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        error = Cause("cannot write", to, errno);
        ok = false;
    }
    ::close(in);
    return ok;
}

namespace {

bool CopyTree(const fs::path& from, const fs::path& to, int depth, std::string& error);

bool CopyEntry(const fs::directory_entry& entry, const fs::path& to, int depth,
               std::string& error) {
    std::error_code failure;
    const fs::file_status status = entry.symlink_status(failure);
    const fs::path target = to / entry.path().filename();
    if (!failure && fs::is_symlink(status)) {
        fs::copy_symlink(entry.path(), target, failure);
    } else if (!failure && fs::is_directory(status)) {
        return CopyTree(entry.path(), target, depth + 1, error);
    } else if (!failure && fs::is_regular_file(status)) {
        return CopyFileDurably(entry.path(), target, error);
    } else if (!failure) {
        failure = std::make_error_code(std::errc::not_supported);
    }
    if (failure) error = "cannot copy " + entry.path().string() + ": " + failure.message();
    return !failure;
}

bool CopyTree(const fs::path& from, const fs::path& to, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "the folders below " + from.string() + " are nested too deeply";
        return false;
    }
    if (::mkdir(to.c_str(), 0755) != 0) {
        error = Cause("cannot make the folder", to, errno);
        return false;
    }
    std::error_code failure;
    fs::directory_iterator entries(from, failure);
    for (; !failure && entries != fs::directory_iterator(); entries.increment(failure)) {
        if (!CopyEntry(*entries, to, depth, error)) return false;
    }
    if (failure) {
        error = "cannot read the folder " + from.string() + ": " + failure.message();
        return false;
    }
    return Flush(to, error);
}

// A rename lasts through a power cut once the folders on both sides are flushed: before
// the record that names the folder's new place is saved.
void FlushRenamed(const fs::path& source, const fs::path& target) {
    FlushFolder(source.parent_path());
    if (source.parent_path() != target.parent_path()) FlushFolder(target.parent_path());
}

// Removes a folder already named for removal, entry by entry, passing the kill point once
// the first entry is gone; true when nothing of it is left, else the cause is logged.
bool RemoveNamedForRemoval(const fs::path& folder, std::string_view killStep) {
    std::error_code failure;
    if (!fs::is_directory(fs::symlink_status(folder, failure))) {
        fs::remove(folder, failure);
    } else {
        std::vector<fs::path> entries;
        fs::directory_iterator listing(folder, failure);
        for (; !failure && listing != fs::directory_iterator(); listing.increment(failure))
            entries.push_back(listing->path());
        for (const fs::path& entry : entries) {
            if (failure) break;
            fs::remove_all(entry, failure);
            KillPoint(killStep);
        }
        if (!failure) fs::remove(folder, failure);
    }
    if (!failure) return true;
    LogDaemonLine("cannot remove " + folder.string() + ", a folder given up: " + failure.message() +
                  "; the next start removes what is left of it");
    return false;
}

// The copy fallback of a move that cannot be a rename. A source that could not be removed
// afterwards (a read-only file system) is refused before anything is copied; once the copy
// is in place, the move has succeeded whatever is left of the source.
bool CopyThenRemove(const fs::path& source, const fs::path& target, std::string& error) {
    if (::access(source.parent_path().c_str(), W_OK) != 0) {
        error = Cause("cannot remove the folder", source, errno);
        return false;
    }
    fs::path partial = target;
    partial += kMovingEnding;
    GiveUpFolder(partial);
    if (!CopyTree(source, partial, 0, error)) {
        GiveUpFolder(partial);
        return false;
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        error = Cause("cannot move the copy to", target, errno);
        GiveUpFolder(partial);
        return false;
    }
    FlushFolder(target.parent_path());
    GiveUpFolder(source);
    return true;
}

} // namespace

void SetFolderRenameForTesting(FolderRenameFunction rename) {
    gRename = rename ? rename : &std::rename;
}

bool MoveFolder(const fs::path& source, const fs::path& target, std::string& error) {
    if (PathExists(target)) {
        error = Cause("cannot move to", target, EEXIST);
        return false;
    }
    if (gRename.load()(source.c_str(), target.c_str()) == 0) {
        FlushRenamed(source, target);
        return true;
    }
    const int code = errno;
    if (code == EXDEV) return CopyThenRemove(source, target, error);
    error =
        "cannot move " + source.string() + " to " + target.string() + ": " + std::strerror(code);
    return false;
}

bool CopyFolderDurably(const fs::path& source, const fs::path& target, std::string& error) {
    if (CopyTree(source, target, 0, error)) return true;
    GiveUpFolder(target);
    return false;
}

bool GiveUpFolder(const fs::path& folder, std::string_view killStep) {
    if (!PathExists(folder)) return true;
    if (IsRemovalName(folder.filename().string())) return RemoveNamedForRemoval(folder, killStep);
    fs::path leaving = folder;
    leaving += kDeletingEnding;
    // A folder of that name was given up before and its removal cut short.
    if (PathExists(leaving) && !RemoveNamedForRemoval(leaving, {})) return false;
    if (::rename(folder.c_str(), leaving.c_str()) != 0) {
        LogDaemonLine(Cause("cannot give up the folder", folder, errno) + "; it is left whole");
        return false;
    }
    FlushFolder(folder.parent_path());
    return RemoveNamedForRemoval(leaving, killStep);
}
